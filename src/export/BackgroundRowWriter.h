#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace planivo {

class WorkbookWriter;

// Whole rows of cell texts on their way to the workbook, a few thousand cells at a time.
class CellBatch {
public:
    // The current cell's text is appended here, then the cell ended.
    std::string& text() { return m_bytes; }
    void endCell(bool present) { m_cells.push_back({m_bytes.size(), present}); }
    void endRow() { ++m_rows; }

    int rows() const { return m_rows; }
    size_t cells() const { return m_cells.size(); }
    size_t bytes() const { return m_bytes.size(); }
    void clear();

private:
    friend class BackgroundRowWriter;
    struct Cell {
        size_t end;    // where its text ends in m_bytes
        bool present;  // false for a NULL
    };
    std::string m_bytes;
    std::vector<Cell> m_cells;
    int m_rows = 0;
};

// Hands rows to a WorkbookWriter on a thread of its own. libxlsxwriter's cell writing
// is most of an export's work: on that thread it overlaps with making the value texts
// and with the rows' compression, and the window's thread stays free to repaint. The
// writer is not touched by anyone else until this object says the rows are written or
// is destroyed; a destroyed one stops after the batch in hand. A failure on the thread
// is thrown again, as it was, by the next call.
class BackgroundRowWriter {
public:
    BackgroundRowWriter(WorkbookWriter& writer, int columns);
    ~BackgroundRowWriter();
    BackgroundRowWriter(const BackgroundRowWriter&) = delete;
    BackgroundRowWriter& operator=(const BackgroundRowWriter&) = delete;

    // Queues the batch and gives `batch` back empty; false, leaving it, while the queue
    // is full.
    bool trySubmit(CellBatch& batch);
    // Waits at most `limit` for room in the queue; true when there is room.
    bool waitForRoom(std::chrono::milliseconds limit);
    // Says that the last batch has been submitted.
    void endRows();
    // After endRows: waits at most `limit` for every row to be written; true when they
    // are and the thread has ended.
    bool waitUntilWritten(std::chrono::milliseconds limit);
    qint32 rowsWritten() const { return m_rowsWritten.load(std::memory_order_relaxed); }

private:
    void run() noexcept;
    void write(const CellBatch& batch);
    void rethrowFailure();

    WorkbookWriter& m_writer;
    const int m_columns;
    std::atomic<qint32> m_rowsWritten{0};

    std::mutex m_mutex;
    std::condition_variable m_queued;  // a batch, the end or a stop for the thread
    std::condition_variable m_taken;   // room, the end of the rows or a failure for the caller
    std::deque<CellBatch> m_queue;
    std::vector<CellBatch> m_spare;    // written batches, kept for their memory
    bool m_rowsEnded = false;
    bool m_threadEnded = false;         // whatever the reason
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace planivo
