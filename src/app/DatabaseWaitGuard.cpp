#include "app/DatabaseWaitGuard.h"

#include "app/Messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace planivo {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride
        || type == QEvent::InputMethod;
}

bool isEscape(const QEvent* event)
{
    return event->type() != QEvent::InputMethod && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

const char* const kTakesKeys = "planivoTakesKeysDuringWaits";

// The widget with the focus takes its keys during waits, and so do its parents, which get
// what it leaves (Enter, once a line box has said so).
bool takesKeys(const QWidget* receiver)
{
    const QWidget* focus = receiver->window()->focusWidget();
    return focus && focus->property(kTakesKeys).toBool() && (receiver == focus || receiver->isAncestorOf(focus));
}

} // namespace

DatabaseWaitGuard::DatabaseWaitGuard(QObject* parent) : QObject(parent)
{
    m_delivery.setSingleShot(true);
    m_delivery.setInterval(0);
    connect(&m_delivery, &QTimer::timeout, this, &DatabaseWaitGuard::deliverHeldKeys);
}

DatabaseWaitGuard::~DatabaseWaitGuard()
{
    qApp->removeEventFilter(this);
}

void DatabaseWaitGuard::callStarted()
{
    m_pointer.callStarted();
    if (m_depth++ > 0)
        return;
    m_blocked.clear();
    for (QWidget* window : QApplication::topLevelWidgets())
        m_blocked << window;
    qApp->installEventFilter(this);
    // A close that waits for an earlier call cancels every call until it has happened.
    if (!m_toClose.isEmpty())
        cancelDatabaseCall();
}

void DatabaseWaitGuard::callEnded()
{
    m_pointer.callEnded();
    if (m_depth == 0 || --m_depth > 0)
        return;
    // From the event loop: once the handler that made the call has returned.
    if (!m_heldKeys.empty())
        m_delivery.start();
    stopWatchingWhenDone();
    if (!m_toClose.isEmpty())
        QTimer::singleShot(0, this, &DatabaseWaitGuard::closeWaitingWindows);
}

void DatabaseWaitGuard::stopWatchingWhenDone()
{
    if (m_depth > 0 || !m_heldKeys.empty())
        return;
    qApp->removeEventFilter(this);
    m_blocked.clear();
}

bool DatabaseWaitGuard::closeAfterDatabaseCall(QWidget* window)
{
    auto* guard = dynamic_cast<DatabaseWaitGuard*>(BusyIndicator::installed());
    if (!guard || !databaseCallInProgress())
        return false;
    if (!guard->m_toClose.contains(window))
        guard->m_toClose << window;
    holdMessages(true);
    cancelDatabaseCall();
    return true;
}

void DatabaseWaitGuard::keepTakingKeys(QWidget* widget)
{
    widget->setProperty(kTakesKeys, true);
}

// Runs from the event loop once the handler that made the call has returned.
void DatabaseWaitGuard::closeWaitingWindows()
{
    if (databaseCallInProgress())
        return; // a later call of the same handler ends with its own callEnded
    const QList<QPointer<QWidget>> windows = std::exchange(m_toClose, {});
    holdMessages(false);
    for (const QPointer<QWidget>& window : windows)
        if (window)
            window->close();
}

bool DatabaseWaitGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowUnblocked) {
        if (!m_heldKeys.empty())
            m_delivery.start(); // keys held behind a box that has closed
        return false;
    }
    if (!isUserInput(event->type()) || !watched->isWidgetType())
        return false;
    if (std::any_of(m_deliveries.begin(), m_deliveries.end(), [event](const Delivery& d) { return d.event == event; }))
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (!m_blocked.contains(receiver->window()))
        return false;
    if (isKey(event->type()))
        return filterKey(receiver, event);
    return m_depth > 0; // clicks during a wait reach nothing
}

bool DatabaseWaitGuard::filterKey(QWidget* receiver, QEvent* event)
{
    const bool waiting = m_depth > 0;
    if (waiting && isEscape(event)) {
        if (event->type() == QEvent::KeyPress)
            cancelDatabaseCall();
        return true;
    }
    // A key typed while keys are still held waits its turn behind them.
    if (m_heldKeys.empty() && (!waiting || takesKeys(receiver)))
        return false;
    // The shortcut check that precedes a key is left out: no shortcut of these windows takes
    // a plain key, and the key itself comes next.
    if (event->type() != QEvent::ShortcutOverride)
        m_heldKeys.push_back({receiver->window(), std::unique_ptr<QEvent>(event->clone())});
    return true;
}

// Held keys go, in their order, to whatever has the focus by then, as if typed now: in the
// window typed into, or in a picker that has opened in front of it meanwhile (the user typed
// ahead into it). A box in front keeps them until it closes, and a key whose handler has not
// returned yet keeps the ones behind it; a key that starts another wait (Space on a button)
// holds them again.
void DatabaseWaitGuard::deliverHeldKeys()
{
    while (!m_heldKeys.empty() && m_depth == 0) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !m_blocked.contains(modal))
            return; // a box: the keys come once it has closed (WindowUnblocked)
        const QPointer<QWidget> window = modal ? modal : m_heldKeys.front().window.data();
        const bool shown = window && window->isVisible();
        if (shown && std::any_of(m_deliveries.begin(), m_deliveries.end(),
                                 [&window](const Delivery& d) { return d.window == window; }))
            return;
        const std::unique_ptr<QEvent> event = std::move(m_heldKeys.front().event);
        m_heldKeys.pop_front();
        if (!shown)
            continue; // the window has gone, and the keys typed into it with it
        QWidget* target = window->focusWidget() ? window->focusWidget() : window.data();
        m_deliveries.append({window, event.get()});
        QCoreApplication::sendEvent(target, event.get());
        m_deliveries.removeLast();
    }
    stopWatchingWhenDone();
}

} // namespace planivo
