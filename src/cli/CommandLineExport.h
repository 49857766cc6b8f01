#pragma once

#include "cli/ExitStatus.h"
#include "data/ServerDefinition.h"
#include "export/WorkbookWriter.h"
#include "foundation/Platform.h"

#include <QDate>
#include <QStringList>
#include <functional>

namespace planivo {

// A request to end the run early (Ctrl+C, a termination signal), made on the event loop's
// thread: the database call in progress is cancelled and the export stops at its next
// pass through the event loop.
class StopRequest {
public:
    void request();
    bool requested() const { return m_requested; }

private:
    bool m_requested = false;
};

// What a run depends on besides its command line: the program's own values, or a test's.
struct RunContext {
    // The server's port is fixed in the shipped program.
    int port = kServerPort;
    // The day that relative dates count from.
    QDate today = QDate::currentDate();
    // Where texts go: the program's standard output and error.
    std::function<void(platform::StandardStream, const QString&)> write = platform::writeStandard;
    // A progress line on standard error only for a person watching it.
    bool progressShown = platform::isTerminal(platform::StandardStream::Error);
    // Workbook limits; tests shrink the sheet size to see the rollover, as in the window.
    WorkbookOptions workbook;
    StopRequest stop;
};

// planivo-exportar: runs the query that the arguments (those after the program's name)
// name, as "Visualizar" runs it, and writes every row to the workbook as "Exportar" does;
// or lists the saved queries, or prints the help. Never asks anything.
ExitStatus runExportar(const QStringList& arguments, RunContext& context);

} // namespace planivo
