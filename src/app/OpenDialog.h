#pragma once

#include <QString>
#include <QStringList>

namespace planivo {

// The file-open dialog of the main window. It remembers the file name and the filter
// entry of the last confirmed use; a cancelled use changes neither.
class OpenDialog {
public:
    // A filter in the "Name|pattern|Name|pattern" form.
    explicit OpenDialog(const QString& filter);

    // Shows the dialog; true when the user confirmed a file.
    bool execute();

    const QString& fileName() const { return m_fileName; }
    int filterIndex() const { return m_filterIndex; }

private:
    QStringList m_filters;
    QString m_fileName;
    int m_filterIndex = 0;
};

} // namespace planivo
