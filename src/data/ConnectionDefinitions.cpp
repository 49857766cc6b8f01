/*
 * Holds named connection definitions in a vector and finds one by a linear search that ignores
 * letter case. A definition's value scans its key=value lines in order and returns the first
 * matching key's value, trimmed.
 */
#include "data/ConnectionDefinitions.h"

#include "foundation/TextCodec.h"

namespace planivo {

std::optional<QString> ConnectionDefinition::value(const QString& key) const
{
    for (const QString& line : lines) {
        // Lines without '=' are skipped. The key ends at the first '=', so a value may itself
        // contain '='. The key is compared untrimmed, so " Server=x" does not match "Server".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return text::trimControl(line.mid(eq + 1));
    }
    return std::nullopt;
}

void ConnectionDefinitions::add(const QString& name, const QString& driverId, const QStringList& lines)
{
    ConnectionDefinition definition{name, driverId, lines};
    for (ConnectionDefinition& existing : m_definitions) {
        if (existing.name.compare(name, Qt::CaseInsensitive) == 0) {
            // A re-registered name replaces the entry in place, keeping its position.
            existing = std::move(definition);
            return;
        }
    }
    // A new name is appended; growing the vector can move its elements, so pointers returned by
    // find earlier may no longer be valid.
    m_definitions.push_back(std::move(definition));
}

const ConnectionDefinition* ConnectionDefinitions::find(const QString& name) const
{
    for (const ConnectionDefinition& definition : m_definitions)
        if (definition.name.compare(name, Qt::CaseInsensitive) == 0)
            return &definition;
    return nullptr;
}

} // namespace planivo
