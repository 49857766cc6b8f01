/*
 * Counts running database calls. The first start sets the override pointer and arms the notice
 * timer. The last end arms the restore timer, which clears both unless a call started meanwhile.
 */
#include "app/SqlWaitCursor.h"

#include "app/Pictures.h"
#include "app/WaitNotice.h"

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
    m_noticeTimer.setInterval(500);
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, &SqlWaitCursor::showNotice);
}

SqlWaitCursor::~SqlWaitCursor()
{
    // Undoes only the override this object set, so the application's override stack stays
    // balanced.
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
    if (m_notice)
        m_notice->hide();
}

void SqlWaitCursor::callStarted()
{
    ++m_running;
    // A call that starts within 50 ms of the last end cancels the pending restore, so the pointer
    // stays.
    m_restoreTimer.stop();
    if (!m_shown) {
        QGuiApplication::setOverrideCursor(m_pointer);
        m_shown = true;
        m_noticeTimer.start();
    }
}

void SqlWaitCursor::callEnded()
{
    // An unmatched end is ignored, so the count never goes below zero.
    if (m_running > 0 && --m_running == 0)
        m_restoreTimer.start();
}

void SqlWaitCursor::showNotice()
{
    m_notice = WaitNotice::inFront();
    if (m_notice)
        m_notice->show();
}

void SqlWaitCursor::restorePointer()
{
    if (m_shown && m_running == 0) {
        QGuiApplication::restoreOverrideCursor();
        m_shown = false;
        m_noticeTimer.stop();
        if (m_notice)
            m_notice->hide();
    }
}

} // namespace planivo
