/*
 * Builds the six lines of the connection definition: the server address and port come from the
 * caller, and the database, account and options are fixed.
 */
#include "data/ServerDefinition.h"

namespace planivo {

QStringList serverDefinitionLines(const QString& ip, int port)
{
    const QString nome_banco = QStringLiteral("WEEKMF_FOGIX");
    const QString usuario = QStringLiteral("postgres");
    const QString senha = QStringLiteral("kredoN@4Vumtix");
    const QString porta = QString::number(port);
    return {
        QStringLiteral("Server=") + ip,
        QStringLiteral("Database=") + nome_banco,
        QStringLiteral("User_Name=") + usuario,
        QStringLiteral("password=") + senha,
        QStringLiteral("Port=") + porta,
        QStringLiteral("OSAuthent=Yes"),
    };
}

} // namespace planivo
