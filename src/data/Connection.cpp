#include "data/Connection.h"

#include "app/Busy.h"
#include "app/Error.h"
#include "app/TextCodec.h"
#include "data/ConnectionString.h"

#include <libpq-fe.h>

namespace planivo {

QString libraryMessage(const char* text)
{
    return text ? text::fromUtf8OrCp1252(text, qsizetype(qstrlen(text))) : QString();
}

QString connectionErrorText(PGconn* conn)
{
    return libraryMessage(PQerrorMessage(conn));
}

namespace {

// Fails when the handle is not connected or the library has something to say.
void checkConnected(PGconn* conn)
{
    if (PQstatus(conn) != CONNECTION_OK || *PQerrorMessage(conn) != '\0') {
        const QString message = connectionErrorText(conn);
        PQfinish(conn);
        throw Error(message);
    }
}

} // namespace

Connection::Connection(const ConnectionDefinitions& registry) : m_registry(registry) {}

Connection::~Connection()
{
    close();
}

void Connection::setDefinitionName(const QString& name)
{
    m_definitionName = name;
    if (const ConnectionDefinition* definition = m_registry.find(name))
        m_driverId = definition->driverId;
}

std::optional<QString> Connection::parameter(const QString& key) const
{
    if (key.compare(QStringLiteral("CharacterSet"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("LATIN1");
    if (key.compare(QStringLiteral("DriverID"), Qt::CaseInsensitive) == 0)
        return m_driverId;
    if (m_definitionName.isEmpty())
        return std::nullopt;
    if (const ConnectionDefinition* definition = m_registry.find(m_definitionName))
        return definition->value(key);
    return std::nullopt;
}

void Connection::open()
{
    if (isOpen())
        return;
    const QString conninfo = buildConnectionString(
        [this](const QString& key) { return parameter(key); });
    BusyScope busy;
    PGconn* conn = PQconnectdb(text::toLatin1(conninfo).constData());
    if (!conn)
        throw Error(QStringLiteral("out of memory"));
    checkConnected(conn);
    PQsetClientEncoding(conn, "LATIN1");
    checkConnected(conn);
    m_conn = conn;
}

void Connection::close()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

QString Connection::nextCursorName()
{
    return QString::number(++m_cursorCount) + QStringLiteral("STM");
}

bool Connection::backslashEscapesInLiterals() const
{
    const char* setting = m_conn ? PQparameterStatus(m_conn, "standard_conforming_strings") : nullptr;
    return setting && qstrcmp(setting, "off") == 0;
}

void Connection::ensureIsoDateStyle()
{
    const char* style = PQparameterStatus(m_conn, "DateStyle");
    if (style && qstrncmp(style, "ISO", 3) == 0)
        return;
    PGresult* result = PQexec(m_conn, "SET DateStyle TO ISO");
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const QString message = ok ? QString() : connectionErrorText(m_conn);
    PQclear(result);
    if (!ok)
        throw Error(message);
}

} // namespace planivo
