#pragma once

#include <QGroupBox>
#include <QString>

namespace planivo {

// Shows a text as a frame's caption as it is written: a "&" in it (a query called
// "VENDAS P&L", a folder "P&D") would otherwise mark an access key and vanish.
inline void setCaption(QGroupBox* frame, const QString& text)
{
    frame->setTitle(QString(text).replace(u'&', QStringLiteral("&&")));
}

} // namespace planivo
