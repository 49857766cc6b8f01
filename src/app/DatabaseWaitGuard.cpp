#include "app/DatabaseWaitGuard.h"

#include "app/Messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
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

} // namespace

DatabaseWaitGuard::DatabaseWaitGuard(QObject* parent) : QObject(parent) {}

DatabaseWaitGuard::~DatabaseWaitGuard()
{
    if (m_depth > 0)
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
    qApp->removeEventFilter(this);
    m_blocked.clear();
    if (!m_toClose.isEmpty())
        QTimer::singleShot(0, this, &DatabaseWaitGuard::closeWaitingWindows);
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
    if (!isUserInput(event->type()) || !watched->isWidgetType())
        return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (!m_blocked.contains(window))
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        cancelDatabaseCall();
    return true;
}

} // namespace planivo
