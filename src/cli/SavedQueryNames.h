#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace planivo {

// What the saved queries' names say about the name asked for.
struct NameLookup {
    std::vector<qsizetype> matches;  // positions of the names equal to it
    QStringList closeNames;          // the names equal or similar to it, in their order
};

// Names are compared without regard to letter case or surrounding blanks. A name is
// similar when it contains the name asked for, or differs from it in a few letters.
NameLookup lookUpName(const QStringList& names, const QString& asked);

} // namespace planivo
