/*
 * Matches an asked-for saved query name against the list of names. Both sides are first put in the
 * same form by comparable. Each name is then checked for equality, which yields its position, and
 * for closeness, which yields its text. A name is close when it contains the asked name or is
 * within an edit-distance tolerance that grows with the asked name's length.
 */
#include "cli/SavedQueryNames.h"

#include "foundation/TextCodec.h"

#include <algorithm>

namespace planivo {

namespace {

QString comparable(const QString& name)
{
    // Blanks and control characters at the ends are cut before case folding, so " Vendas\t" and
    // "vendas" compare equal.
    return text::trimControl(name).toCaseFolded();
}

// The fewest letters to insert, delete or replace to turn one text into the other.
qsizetype editDistance(const QString& a, const QString& b)
{
    // Only two rows of the distance table are kept: previous holds row i-1 while current is filled
    // for row i. After the swap, previous holds the finished row.
    std::vector<qsizetype> previous(size_t(b.size()) + 1), current(previous.size());
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype replace = previous[size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, replace});
        }
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

} // namespace

NameLookup lookUpName(const QStringList& names, const QString& asked)
{
    const QString wanted = comparable(asked);
    // The tolerance is at least 2 and grows by one per five letters: a 12-letter name gives 12/5 =
    // 2, and a 15-letter name gives 3.
    const qsizetype tolerance = std::max<qsizetype>(2, wanted.size() / 5);
    NameLookup lookup;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = comparable(names[i]);
        if (name == wanted)
            lookup.matches.push_back(i);
        // An equal name contains itself, so every entry in matches also appears in closeNames.
        if (name.contains(wanted) || editDistance(name, wanted) <= tolerance)
            lookup.closeNames << names[i];
    }
    return lookup;
}

} // namespace planivo
