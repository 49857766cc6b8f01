/*
 * Starts the window program: applies the style, warning when it is missing, installs a database
 * wait guard as the busy indicator, creates the windows and runs the event loop, then destroys the
 * windows before removing the indicator.
 */
#include "app/DatabaseWaitGuard.h"
#include "app/Messages.h"
#include "app/UPrincipal.h"
#include "app/Windows.h"
#include "app/WindowStyle.h"
#include "foundation/Startup.h"

#include <QApplication>

using namespace planivo;

int main(int argc, char** argv)
{
    // The program takes nothing from its command line: Qt sees only the program's name.
    (void)argc;
    // Both live until main returns, as QApplication keeps using the argc and argv it was given.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    prepareApplication();
    applicationTitle();

    const QString style = QStringLiteral("Windows10");
    if (!applyWindowStyle(app, style))
        showMessage(MessageRequest{QStringLiteral("Style '%1' not found").arg(style), QStringLiteral("Error"),
                                   kOkError, QStringLiteral("&Close")});

    DatabaseWaitGuard waitGuard;
    BusyIndicator::install(&waitGuard);
    createWindows(kServerPort);
    FPrinc->show();
    const int result = app.exec();
    destroyWindows();
    BusyIndicator::install(nullptr);
    return result;
}
