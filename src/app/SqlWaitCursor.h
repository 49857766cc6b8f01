#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace planivo {

class WaitNotice;

// Shows that the program waits for the server: the database-wait pointer over every window
// while database calls run, and once the wait has lasted half a second, the notice of the
// window in front as well. Both go 50 ms after the last call has ended, so that calls in
// quick succession are one wait and the pointer does not flicker.
class SqlWaitCursor : public QObject {
public:
    explicit SqlWaitCursor(QObject* parent = nullptr);
    ~SqlWaitCursor() override;

    void callStarted();
    void callEnded();

private:
    void restorePointer();
    void showNotice();

    QCursor m_pointer;
    int m_running = 0;
    bool m_shown = false;
    QTimer m_restoreTimer;
    QTimer m_noticeTimer;
    QPointer<WaitNotice> m_notice;
};

} // namespace planivo
