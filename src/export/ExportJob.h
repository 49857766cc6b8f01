#pragma once

#include "export/WorkbookWriter.h"

#include <QString>

namespace planivo {

class ResultRows;

// Exporta_Quorvi.xlsx in the executable's directory: the window's export file, and
// planivo-exportar's when it is given no other.
QString exportPath();

// What the user is told about values cut at the length that a cell holds.
QString cellsCutText(qint64 cells);

// What the export tells its window while it runs.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    // The workbook exists and `total` rows are about to be written.
    virtual void started(int total) = 0;
    // `contador` rows are in the workbook.
    virtual void rowWritten(qint32 contador) = 0;
    // Handles the user-interface events that are waiting; may throw ExportCancelled.
    virtual void handleEvents() = 0;
};

// Thrown by handleEvents when the user stopped the export (by closing the program).
struct ExportCancelled {};

// How often the export passes through the event loop: checking a clock after every
// cell is cheap, a pass is not, and input still gets handled within a few milliseconds.
struct EventPacing {
    int intervalMs = 10;
};

// Writes every row, from the first, cell by cell as value texts, under a header row of
// display labels, to `path` (through a temporary file). Throws planivo::Error on failure
// and ExportCancelled when stopped; the previous file is then left as it was.
WorkbookSummary exportRows(const ResultRows& rows, const QString& path, ExportProgress& progress,
                           const WorkbookOptions& options = {}, EventPacing pacing = {});

} // namespace planivo
