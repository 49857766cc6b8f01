#include "export/ExportJob.h"

#include "data/ResultSet.h"
#include "export/BackgroundRowWriter.h"
#include "foundation/Platform.h"
#include "foundation/Settings.h"

#include <algorithm>
#include <chrono>
#include <future>

namespace planivo {

namespace {

// Rows go to the writing thread in batches of about this many cells or bytes.
constexpr size_t kBatchCells = 8192;
constexpr size_t kBatchBytes = 1 << 20;

// Says when the next pass through the event loop is due. The clock is read only every
// few cells, and a coarse one at that: a cell takes about a microsecond to write.
class Pacer {
public:
    explicit Pacer(EventPacing pacing) : m_intervalNs(qint64(pacing.intervalMs) * 1000000), m_next(now() + m_intervalNs) {}

    bool due()
    {
        if (m_intervalNs == 0)
            return true;
        if (--m_countdown > 0)
            return false;
        m_countdown = kCellsPerCheck;
        const qint64 t = now();
        if (t < m_next)
            return false;
        m_next = t + m_intervalNs;
        return true;
    }

private:
    static constexpr int kCellsPerCheck = 16;

    static qint64 now() { return platform::coarseMonotonicNanoseconds(); }

    qint64 m_intervalNs;
    qint64 m_next;
    int m_countdown = kCellsPerCheck;
};

std::vector<std::string> headersOf(const ResultRows& rows)
{
    std::vector<std::string> headers;
    headers.reserve(rows.columnCount());
    for (int c = 0; c < rows.columnCount(); ++c)
        headers.push_back(rows.displayLabel(c).toStdString());
    return headers;
}

// Assembling and compressing a large workbook takes seconds: it runs on a thread of its
// own while the window goes on repainting and answering. A stop drops the workbook at
// once: the thread is told, and gives up within a block of the rows.
void closeWhileHandlingEvents(WorkbookWriter& writer, ExportProgress& progress, std::chrono::milliseconds interval)
{
    std::stop_source stop;
    std::future<void> closing = std::async(std::launch::async, [&writer, token = stop.get_token()] {
        platform::lowerCurrentThreadPriority();
        writer.close(token);
    });
    try {
        while (closing.wait_for(interval) != std::future_status::ready)
            progress.handleEvents();
    } catch (...) {
        stop.request_stop();
        closing.wait();
        throw;
    }
    closing.get();
}

} // namespace

QString exportPath()
{
    return ObterDiretorioDoExecutavel() + QStringLiteral("Exporta_Quorvi.xlsx");
}

QString cellsCutText(qint64 cells)
{
    return QStringLiteral("%1 célula(s) com mais de 32.767 caracteres foram cortadas nesse limite do Excel.").arg(cells);
}

WorkbookSummary exportRows(const ResultRows& rows, const QString& path, ExportProgress& progress,
                           const WorkbookOptions& options, EventPacing pacing)
{
    // The header row goes first in the file (rows are streamed in order), although the
    // user sees it handled after the data.
    WorkbookWriter writer(path, headersOf(rows), options);
    progress.started(rows.rowCount());
    const int columns = rows.columnCount();
    // How long a wait for the other threads may last before the next pass through the loop.
    const std::chrono::milliseconds interval(std::max(pacing.intervalMs, 1));
    {
        BackgroundRowWriter background(writer, columns);
        auto handleEvents = [&] {
            progress.rowWritten(background.rowsWritten());
            progress.handleEvents();
        };
        Pacer pacer(pacing);
        CellBatch batch;
        auto handOver = [&] {
            while (!background.trySubmit(batch)) {
                if (!background.waitForRoom(interval))
                    handleEvents();
            }
        };
        const int total = rows.rowCount();
        for (int linha = 0; linha < total; ++linha) {
            for (int coluna = 0; coluna < columns; ++coluna) {
                batch.endCell(rows.appendValueUtf8At(linha, coluna, batch.text()));
                if (pacer.due())
                    handleEvents();
            }
            batch.endRow();
            if (batch.cells() >= kBatchCells || batch.bytes() >= kBatchBytes)
                handOver();
        }
        if (batch.rows() > 0)
            handOver();
        background.endRows();
        while (!background.waitUntilWritten(interval))
            handleEvents();
        progress.rowWritten(background.rowsWritten());
    }
    closeWhileHandlingEvents(writer, progress, interval);
    return writer.commit();
}

} // namespace planivo
