/*
 * Builds a window's wait notice, a text and an endless busy bar pushed to the right and hidden at
 * first, and finds the notice to show by searching the windows in order of precedence.
 */
#include "app/WaitNotice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace planivo {

WaitNotice::WaitNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aguardando"));
    auto* words = new QLabel(text(), this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // busy: no end in sight
    bar->setTextVisible(false);
    bar->setFixedSize(100, 14);
    bar->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(words);
    row->addWidget(bar);
    hide();
}

QString WaitNotice::text()
{
    return QStringLiteral("Aguardando o servidor... (Esc cancela)");
}

WaitNotice* WaitNotice::inFront()
{
    // Null entries, when no window is modal or active, are skipped below; a window listed twice is
    // simply checked twice, and the first visible one holding a notice wins.
    QList<QWidget*> windows{QApplication::activeModalWidget(), QApplication::activeWindow()};
    windows += QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window && window->isVisible())
            if (auto* notice = window->findChild<WaitNotice*>())
                return notice;
    }
    return nullptr;
}

} // namespace planivo
