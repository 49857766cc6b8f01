/*
 * Builds texts for the user: the error box message from the innermost error of a chain, and a
 * title from an executable path.
 */
#include "foundation/ErrorText.h"

namespace planivo {

QString errorBoxText(const Error& error)
{
    const Error* innermost = &error;
    while (innermost->inner())
        innermost = innermost->inner();
    QString text = innermost->message().isEmpty() ? error.message() : innermost->message();
    // This compares code units, so "Falha" gets a stop and "Falha!" does not, since "!" is below
    // ".".
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += u'.';
    return text;
}

QString applicationTitleFrom(const QString& executablePath)
{
    QString name = executablePath.left(255);
    const qsizetype slash = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

} // namespace planivo
