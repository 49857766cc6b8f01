#pragma once

#include "app/SqlWaitCursor.h"
#include "foundation/Busy.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>

class QWidget;

namespace planivo {

// While a database call waits for the server the event loop goes on, so the windows
// repaint; this keeps the user's hands off them meanwhile without losing what is typed. It
// shows the database-wait pointer and refuses the clicks of every window that existed when
// the call started, so no handler runs twice (a box opened during the call, such as the close
// question, works as usual). Keys typed meanwhile are held and delivered in their order, to
// whatever has the focus by then, once the handler that made the call has returned; a widget
// marked with keepTakingKeys takes them at once. Esc cancels the call; a window whose close is
// asked for during the call cancels it and closes once the call is over, never under a handler
// that still runs.
class DatabaseWaitGuard : public QObject, public BusyIndicator {
public:
    explicit DatabaseWaitGuard(QObject* parent = nullptr);
    ~DatabaseWaitGuard() override;

    void callStarted() override;
    void callEnded() override;

    // For a window's close handler: during a database call, cancels it, closes the window
    // once the call has ended, and answers true (the close event is then to be ignored).
    static bool closeAfterDatabaseCall(QWidget* window);
    // A widget whose handlers start no database call and cope with a change during one (the
    // search box of the saved-query picker) takes its keys during waits too.
    static void keepTakingKeys(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        QPointer<QWidget> window;
        std::unique_ptr<QEvent> event;
    };

    struct Delivery {
        const QWidget* window;
        const QEvent* event;
    };

    bool filterKey(QWidget* receiver, QEvent* event);
    void closeWaitingWindows();
    void deliverHeldKeys();
    void stopWatchingWhenDone();

    SqlWaitCursor m_pointer;
    int m_depth = 0;
    QList<QPointer<QWidget>> m_blocked;
    QList<QPointer<QWidget>> m_toClose;
    std::deque<HeldKey> m_heldKeys;
    // Held keys on their way, which the filter lets through; a key's handler can open a
    // picker, which takes the keys behind it meanwhile.
    QList<Delivery> m_deliveries;
    QTimer m_delivery;
};

} // namespace planivo
