#pragma once

#include "export/ExportJob.h"

#include <QElapsedTimer>

namespace planivo {

struct RunContext;

// The export's progress on standard error ("rows written of the total, rows per second"),
// one line rewritten in place, when a person watches it; the line ends with the export.
// Passing through the event loop lets a termination request in: the export then stops.
class ConsoleProgress : public ExportProgress {
public:
    explicit ConsoleProgress(RunContext& context) : m_context(context) {}
    ~ConsoleProgress() override;
    ConsoleProgress(const ConsoleProgress&) = delete;
    ConsoleProgress& operator=(const ConsoleProgress&) = delete;

    void started(int total) override;
    void rowWritten(qint32 contador) override { m_written = contador; }
    void handleEvents() override;

private:
    void show();

    RunContext& m_context;
    QElapsedTimer m_clock;
    int m_total = 0;
    qint32 m_written = 0;
    qint32 m_shown = -1;
};

} // namespace planivo
