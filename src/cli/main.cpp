/*
 * Starts the command-line export. The application is prepared, and a termination request from the
 * platform asks the run's stop to take effect. The arguments after the program name are passed to
 * runExportar, whose result becomes the exit code.
 */
#include "cli/CommandLineExport.h"
#include "foundation/Startup.h"

#include <QCoreApplication>

using namespace planivo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    prepareApplication();
    RunContext context;
    platform::onTerminationRequest([&context] { context.stop.request(); });
    return int(runExportar(QCoreApplication::arguments().mid(1), context));
}
