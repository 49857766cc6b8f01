#pragma once

#include "foundation/MemoCapacity.h"

#include <QPlainTextEdit>

namespace planivo {

// The query text box: read-only for the user, it keeps the exact text it was given
// (line breaks included), which is what "Visualizar" reads back.
class QueryMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit QueryMemo(QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // Throws planivo::Error("Text exceeds memo capacity") and keeps the old text when
    // the new one is longer than the capacity.
    void setText(const QString& text);
    void clear() { setText(QString()); }

private:
    QString m_text;
};

} // namespace planivo
