#pragma once

#include <QWidget>

namespace planivo {

// What a window shows once it has waited for the server longer than a moment: a line of text
// and a busy bar, hidden the rest of the time. The database-wait pointer says it too, but not
// to a user whose pointer is elsewhere.
class WaitNotice : public QWidget {
    Q_OBJECT
public:
    explicit WaitNotice(QWidget* parent);

    static QString text();
    // The notice of the window in front: the modal window's, else the active window's, else
    // that of any window shown. A window without a notice of its own (the company picker, a
    // message box) leaves it to the next.
    static WaitNotice* inFront();
};

} // namespace planivo
