#pragma once

#include <QString>
#include <QWidget>

namespace planivo {

// A control's hint: shown after the pointer rests 500 ms on it (the style's wake-up
// delay), hidden again after 2500 ms.
inline void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(hint);
    widget->setToolTipDuration(2500);
}

} // namespace planivo
