#pragma once

#include <QString>
#include <QStringList>

namespace planivo {

// The server account is fixed in the program; only the address comes from the user.
inline constexpr int kServerPort = 5432;
inline const QString kDefinitionName = QStringLiteral("TESTE");
inline const QString kDriverId = QStringLiteral("PG");

// The six lines of the connection definition, in their order. The port is fixed in the
// shipped program; tests pass their private server's port.
QStringList serverDefinitionLines(const QString& ip, int port = kServerPort);

} // namespace planivo
