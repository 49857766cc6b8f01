#pragma once

#include "foundation/Busy.h"
#include "app/SqlWaitCursor.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace planivo {

// While a database call waits for the server the event loop goes on, so the windows
// repaint; this keeps the user's hands off them meanwhile. It shows the database-wait
// pointer and swallows the input of every window that existed when the call started, so
// no handler runs twice (a box opened during the call, such as the close question, works
// as usual). Esc there cancels the call; a window whose close is asked for during the call
// cancels it and closes once the call is over, never under a handler that still runs.
class DatabaseWaitGuard : public QObject, public BusyIndicator {
public:
    explicit DatabaseWaitGuard(QObject* parent = nullptr);
    ~DatabaseWaitGuard() override;

    void callStarted() override;
    void callEnded() override;

    // For a window's close handler: during a database call, cancels it, closes the window
    // once the call has ended, and answers true (the close event is then to be ignored).
    static bool closeAfterDatabaseCall(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeWaitingWindows();

    SqlWaitCursor m_pointer;
    int m_depth = 0;
    QList<QPointer<QWidget>> m_blocked;
    QList<QPointer<QWidget>> m_toClose;
};

} // namespace planivo
