#include "app/QueryMemo.h"

#include "app/Error.h"

namespace planivo {

QueryMemo::QueryMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void QueryMemo::setText(const QString& text)
{
    if (text.size() > kCapacity)
        throw Error(QStringLiteral("Text exceeds memo capacity"));
    m_text = text;
    setPlainText(text);
}

} // namespace planivo
