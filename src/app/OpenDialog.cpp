/*
 * Builds the dialog's filter entries and records each confirmed choice.
 */
#include "app/OpenDialog.h"

#include "app/Messages.h"

namespace planivo {

OpenDialog::OpenDialog(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    // Each name and pattern pair becomes one entry, so "Text|*.txt" gives "Text (*.txt)"; a lone
    // trailing name is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        m_filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
}

bool OpenDialog::execute()
{
    const auto choice = chooseFile(FileDialogRequest{m_filters, m_filterIndex, m_fileName});
    if (!choice)
        return false;
    m_fileName = choice->fileName;
    if (choice->filterIndex >= 0)
        m_filterIndex = choice->filterIndex;
    return true;
}

} // namespace planivo
