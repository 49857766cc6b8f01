#pragma once

#include <QCursor>
#include <QObject>
#include <QTimer>

namespace planivo {

// Shows the database-wait pointer over every window while database calls run. The
// normal pointer comes back 50 ms after the last call has ended, so that calls in quick
// succession do not make the pointer flicker.
class SqlWaitCursor : public QObject {
public:
    explicit SqlWaitCursor(QObject* parent = nullptr);
    ~SqlWaitCursor() override;

    void callStarted();
    void callEnded();

private:
    void restorePointer();

    QCursor m_pointer;
    int m_running = 0;
    bool m_shown = false;
    QTimer m_restoreTimer;
};

} // namespace planivo
