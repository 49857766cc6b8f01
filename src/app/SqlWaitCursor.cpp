#include "app/SqlWaitCursor.h"

#include "app/Pictures.h"

#include <QGuiApplication>

namespace planivo {

SqlWaitCursor::SqlWaitCursor(QObject* parent)
    : QObject(parent)
    , m_pointer(pictures::sqlWaitPointer(), pictures::sqlWaitPointerHotSpot.x(),
                pictures::sqlWaitPointerHotSpot.y())
{
    m_restoreTimer.setInterval(50);
    m_restoreTimer.setSingleShot(true);
    connect(&m_restoreTimer, &QTimer::timeout, this, &SqlWaitCursor::restorePointer);
}

SqlWaitCursor::~SqlWaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

void SqlWaitCursor::callStarted()
{
    ++m_running;
    m_restoreTimer.stop();
    if (!m_shown) {
        QGuiApplication::setOverrideCursor(m_pointer);
        m_shown = true;
    }
}

void SqlWaitCursor::callEnded()
{
    if (m_running > 0 && --m_running == 0)
        m_restoreTimer.start();
}

void SqlWaitCursor::restorePointer()
{
    if (m_shown && m_running == 0) {
        QGuiApplication::restoreOverrideCursor();
        m_shown = false;
    }
}

} // namespace planivo
