/*
 * Wraps the program's single libpq connection. open builds a connection string from parameter(),
 * which checks the connection's own values before the named definition. It then connects while
 * waiting for the server, picks the client encoding from the server's, sends SET client_encoding,
 * and only then stores the handle and counts a session. Each statement goes through call.
 * commandError turns a failed result into an Error. Both close a connection found lost through
 * giveUp, which closes first and then tells the owner. encode and decode use the encoding chosen
 * at open.
 */
#include "data/Connection.h"

#include "data/ConnectionString.h"
#include "data/ServerWait.h"
#include "foundation/Busy.h"
#include "foundation/Error.h"
#include "foundation/TextCodec.h"

#include <libpq-fe.h>

#include <memory>

namespace planivo {

QString libraryMessage(const char* text)
{
    // A null message gives an empty text.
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
    // A non-empty error text counts as a failure even with CONNECTION_OK. The handle is finished
    // before the throw, so a failed check leaves nothing open and the caller must not touch conn
    // afterwards.
    if (PQstatus(conn) != CONNECTION_OK || *PQerrorMessage(conn) != '\0') {
        const QString message = connectionErrorText(conn);
        PQfinish(conn);
        throw Error(message);
    }
}

// libpq names a numeric address in the plain form that it was given (ConnectionString.h);
// the user knows it as typed.
QString namingTheAddressAsTyped(QString message, const std::optional<QString>& server)
{
    if (server) {
        const QString plain = numericIpv4(*server);
        if (!plain.isEmpty() && plain != *server)
            message.replace(u'"' + plain + u'"', u'"' + *server + u'"');
    }
    return message;
}

// A server that keeps text as bytes without an encoding converts nothing: its bytes are
// those its Windows users typed, in the ANSI code page. Every other server converts its
// text to UTF8, which carries every character.
text::Encoding clientEncodingFor(PGconn* conn)
{
    const char* server = PQparameterStatus(conn, "server_encoding");
    // A missing server_encoding status is treated like any encoding other than SQL_ASCII, giving
    // UTF-8.
    return server && qstrcmp(server, "SQL_ASCII") == 0 ? text::Encoding::AnsiCodePage : text::Encoding::Utf8;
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
    // A name with no registered definition keeps the current driver id.
    if (const ConnectionDefinition* definition = m_registry.find(name))
        m_driverId = definition->driverId;
}

std::optional<QString> Connection::parameter(const QString& key) const
{
    // Own parameters are checked first, so a definition's lines can never override CharacterSet,
    // DriverID or LoginTimeout.
    if (key.compare(QStringLiteral("CharacterSet"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("UTF8");
    if (key.compare(QStringLiteral("DriverID"), Qt::CaseInsensitive) == 0)
        return m_driverId;
    if (key.compare(QStringLiteral("LoginTimeout"), Qt::CaseInsensitive) == 0)
        return QString::number(m_loginTimeout);
    if (m_definitionName.isEmpty())
        return std::nullopt;
    // The definition is looked up on every call, so re-registering the name under add changes what
    // later calls read.
    if (const ConnectionDefinition* definition = m_registry.find(m_definitionName))
        return definition->value(key);
    return std::nullopt;
}

void Connection::open()
{
    // Already open means nothing is done: parameters changed since only take effect after close
    // and a new open.
    if (isOpen())
        return;
    const QString conninfo = buildConnectionString(
        [this](const QString& key) { return parameter(key); });
    BusyScope busy;
    PGconn* conn = nullptr;
    try {
        // A cancel passes through unchanged. Any other Error, including one from checkConnected,
        // is rethrown with the server address as the user typed it.
        conn = connectWaiting(conninfo.toUtf8(), std::chrono::seconds(m_loginTimeout));
        checkConnected(conn);
    } catch (const CancelledByUser&) {
        throw;
    } catch (const Error& error) {
        throw Error(namingTheAddressAsTyped(error.message(), parameter(QStringLiteral("Server"))));
    }
    // The encoding is decided from the status the server reported at connect time, before the SET
    // that depends on it.
    const text::Encoding encoding = clientEncodingFor(conn);
    const QByteArray setEncoding = QByteArray("SET client_encoding TO '") + text::clientEncodingName(encoding) + "'";
    try {
        // The SET's result is freed unread; the checkConnected after it decides whether the
        // session is usable.
        PQclear(callWaiting(conn, [&](PGconn* c) { return PQsendQuery(c, setEncoding.constData()); }));
    } catch (const CancelledByUser&) {
        PQfinish(conn);
        throw;
    }
    checkConnected(conn);
    // The handle and encoding are stored only after every step succeeded, so any throw above
    // leaves the connection closed.
    m_conn = conn;
    m_encoding = encoding;
    // A new session number lets callers tell that cursors declared under an earlier number no
    // longer exist.
    ++m_session;
}

void Connection::close()
{
    if (m_conn) {
        PQfinish(m_conn);
        // Clearing the pointer makes isOpen false and makes a second close, including the one in
        // the destructor, do nothing.
        m_conn = nullptr;
    }
}

PGresult* Connection::call(const std::function<int(PGconn*)>& send)
{
    BusyScope busy;
    try {
        return callWaiting(m_conn, send);
    } catch (const CancelledByUser& cancelled) {
        // Only a cancel that lost the connection gives it up. After an ordinary cancel the
        // connection stays open and usable.
        if (cancelled.connectionLost())
            giveUp();
        throw;
    }
}

PGresult* Connection::exec(const QByteArray& command)
{
    return call([&](PGconn* conn) {
        // This is the extended-protocol call with no parameters and text results, which libpq
        // restricts to a single SQL command per string.
        return PQsendQueryParams(conn, command.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    });
}

PGresult* Connection::prepare(const QByteArray& text)
{
    // The empty name is the unnamed statement; each prepare replaces it, so describePrepared and
    // execPrepared act on the last text prepared.
    return call([&](PGconn* conn) { return PQsendPrepare(conn, "", text.constData(), 0, nullptr); });
}

PGresult* Connection::describePrepared()
{
    return call([](PGconn* conn) { return PQsendDescribePrepared(conn, ""); });
}

PGresult* Connection::execPrepared()
{
    return call([](PGconn* conn) { return PQsendQueryPrepared(conn, "", 0, nullptr, nullptr, nullptr, 0); });
}

QString Connection::nextCursorName()
{
    // The counter counts up from 1 each time a name is handed out: the first call gives "1STM" and
    // the second gives "2STM".
    return QString::number(++m_cursorCount) + QStringLiteral("STM");
}

QByteArray Connection::encode(const QString& text) const
{
    const qsizetype bad = text::firstUnsendable(text, m_encoding);
    if (bad < 0)
        return text::encode(text, m_encoding);
    // Converting from the bad position onwards yields a whole code point even when it is a
    // surrogate pair; value(0) guards an empty result.
    const char32_t c = QStringView(text).mid(bad).toUcs4().value(0);
    // The code point is shown in at least four hex digits and upper-cased, for example é becomes
    // "U+00E9".
    const QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    // A null character gets its own message, since it cannot be shown in quotes.
    if (c == 0)
        throw Error(QStringLiteral("O texto tem um caractere nulo (%1), que não pode ser enviado ao servidor.").arg(code));
    const auto character = QChar::fromUcs4(c);
    throw Error(QStringLiteral("O caractere \"%1\" (%2) não pode ser enviado ao servidor: a codificação %3 da conexão "
                               "não o tem.")
                    .arg(QStringView(character), code, text::encodingName(m_encoding)));
}

QString Connection::decode(const char* text) const
{
    return text::decode(text, -1, m_encoding);
}

Error Connection::commandError(const PGresult* result)
{
    // A null result gives an empty message, which then falls back to the connection's own error
    // text.
    const char* message = result ? PQresultErrorMessage(result) : "";
    if (!*message && m_conn)
        message = PQerrorMessage(m_conn);
    // The Error is built, copying the text, before giveUp. Closing frees the connection that the
    // message pointer may point into.
    Error error(libraryMessage(message));
    if (m_conn && PQstatus(m_conn) == CONNECTION_BAD)
        giveUp();
    return error;
}

void Connection::giveUp()
{
    // Closing before calling the handler means the handler already sees isOpen() as false.
    close();
    if (m_lostHandler)
        m_lostHandler();
}

bool Connection::backslashEscapesInLiterals() const
{
    const char* setting = m_conn ? PQparameterStatus(m_conn, "standard_conforming_strings") : nullptr;
    // A closed connection, or a server that does not report the setting, counts as standard
    // strings (false).
    return setting && qstrcmp(setting, "off") == 0;
}

void Connection::ensureIsoDateStyle()
{
    const char* style = PQparameterStatus(m_conn, "DateStyle");
    // Any style starting with ISO, such as "ISO, DMY", is kept as it is. The check reads m_conn,
    // so the connection must be open.
    if (style && qstrncmp(style, "ISO", 3) == 0)
        return;
    // The result is freed on every path, including after commandError has read it for the throw.
    std::unique_ptr<PGresult, decltype(&PQclear)> result(exec("SET DateStyle TO ISO"), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        throw commandError(result.get());
}

} // namespace planivo
