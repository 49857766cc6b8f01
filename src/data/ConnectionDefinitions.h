#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace planivo {

// A named, ordered list of key=value lines that a connection refers to by name.
struct ConnectionDefinition {
    QString name;
    QString driverId;
    QStringList lines;

    // The value of the first line whose key matches, without regard to letter case,
    // trimmed of characters up to U+0020.
    std::optional<QString> value(const QString& key) const;
};

// The registry of definitions, alive as long as the main window. Names are matched
// without regard to letter case; registering a name again replaces the old definition.
class ConnectionDefinitions {
public:
    void add(const QString& name, const QString& driverId, const QStringList& lines);
    const ConnectionDefinition* find(const QString& name) const;

private:
    std::vector<ConnectionDefinition> m_definitions;
};

} // namespace planivo
