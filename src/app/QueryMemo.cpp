/*
 * Configures the query box and keeps its exact text.
 */
#include "app/QueryMemo.h"

#include "foundation/Error.h"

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
    // Checked first, so a too-long text throws before either copy changes.
    checkMemoCapacity(text.size());
    m_text = text;
    setPlainText(text);
}

} // namespace planivo
