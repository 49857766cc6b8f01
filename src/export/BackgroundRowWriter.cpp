/*
 * Runs a thread that takes filled CellBatch objects from a queue of at most four and writes their
 * cells to the WorkbookWriter row by row. The caller submits batches with trySubmit and waits for
 * room or completion with timeouts, so it can keep handling events between waits. endRows lets the
 * thread drain the queue and end. One mutex guards the queue, the spare batches, the flags and the
 * stored failure; m_queued wakes the thread and m_taken wakes the caller.
 */
#include "export/BackgroundRowWriter.h"

#include "export/WorkbookWriter.h"

#include <string_view>

namespace planivo {
namespace {

// Enough batches to keep the thread busy while the caller passes through its event loop.
constexpr size_t kQueuedBatches = 4;

} // namespace

void CellBatch::clear()
{
    m_bytes.clear();
    m_cells.clear();
    m_rows = 0;
}

// The thread starts here and uses every other member, which works because m_thread is declared
// after all of them.
BackgroundRowWriter::BackgroundRowWriter(WorkbookWriter& writer, int columns)
    : m_writer(writer), m_columns(columns), m_thread([this] { run(); })
{
}

BackgroundRowWriter::~BackgroundRowWriter()
{
    {
        std::lock_guard lock(m_mutex);
        // The thread stops after the batch in hand, and queued batches are never written.
        m_stop = true;
    }
    m_queued.notify_all();
    m_thread.join();
}

bool BackgroundRowWriter::trySubmit(CellBatch& batch)
{
    std::unique_lock lock(m_mutex);
    // The failure stays stored, so every later call throws it again and no batch is queued after
    // it.
    rethrowFailure();
    if (m_queue.size() >= kQueuedBatches)
        return false;
    m_queue.push_back(std::move(batch));
    // The caller gets back a cleared batch from m_spare when there is one, keeping its capacity.
    if (m_spare.empty()) {
        batch = CellBatch();
    } else {
        batch = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    m_queued.notify_one();
    return true;
}

bool BackgroundRowWriter::waitForRoom(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // m_threadEnded also ends the wait, so a caller is never left waiting for room that a failed
    // thread will not make.
    const bool room = m_taken.wait_for(lock, limit, [this] { return m_queue.size() < kQueuedBatches || m_threadEnded; });
    rethrowFailure();
    return room;
}

void BackgroundRowWriter::endRows()
{
    {
        std::lock_guard lock(m_mutex);
        m_rowsEnded = true;
    }
    m_queued.notify_one();
}

bool BackgroundRowWriter::waitUntilWritten(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    const bool ended = m_taken.wait_for(lock, limit, [this] { return m_threadEnded; });
    rethrowFailure();
    return ended;
}

// Called with the mutex held.
void BackgroundRowWriter::rethrowFailure()
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void BackgroundRowWriter::run() noexcept
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_stop || !m_queue.empty() || m_rowsEnded; });
        // The thread ends only when the queue is empty, so endRows never drops a queued batch,
        // while m_stop ends it at once.
        if (m_stop || m_queue.empty())
            break;
        CellBatch batch = std::move(m_queue.front());
        m_queue.pop_front();
        // Writing happens unlocked so the caller can fill and submit the next batch meanwhile.
        // Taking a batch frees a slot, so waitForRoom is woken.
        lock.unlock();
        m_taken.notify_one();
        std::exception_ptr failure;
        try {
            write(batch);
        } catch (...) {
            failure = std::current_exception();
        }
        batch.clear();
        lock.lock();
        m_spare.push_back(std::move(batch));
        if (failure) {
            m_failure = failure;
            // After a failure, the thread takes no further batches.
            break;
        }
    }
    m_threadEnded = true;
    lock.unlock();
    // notify_all wakes any caller in waitForRoom or waitUntilWritten.
    m_taken.notify_all();
}

void BackgroundRowWriter::write(const CellBatch& batch)
{
    const std::string_view bytes(batch.m_bytes);
    size_t start = 0;
    auto cell = batch.m_cells.begin();
    for (int row = 0; row < batch.m_rows; ++row) {
        // The cell iterator runs on across rows, so each row must hold exactly m_columns cells. A
        // cell's text runs from the previous cell's end to its own: ends 3, 3, 7 give "abc", an
        // empty span, then "defg".
        for (int column = 0; column < m_columns; ++column, ++cell) {
            if (cell->present)
                m_writer.writeText(column, bytes.substr(start, cell->end - start));
            else
                m_writer.writeEmpty(column);
            start = cell->end;
        }
        m_writer.endRow();
        m_rowsWritten.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace planivo
