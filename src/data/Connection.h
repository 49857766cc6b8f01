#pragma once

#include "data/ConnectionDefinitions.h"
#include "foundation/Error.h"
#include "foundation/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct pg_conn;
typedef struct pg_conn PGconn;
struct pg_result;
typedef struct pg_result PGresult;

namespace planivo {

// The program's one connection to the server. It carries parameters of its own,
// CharacterSet=UTF8, DriverID=PG and LoginTimeout (15 seconds), and reads every other one
// from the definition it points at. Text crosses it as UTF-8, or in the ANSI code page
// where the server keeps its text as bytes without an encoding (SQL_ASCII). The program
// never blocks on it: connecting and every statement wait for the server with the event
// loop running, and the user can cancel them (ServerWait.h).
class Connection {
public:
    explicit Connection(const ConnectionDefinitions& registry);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Points the connection at a definition; its driver replaces the connection's own.
    void setDefinitionName(const QString& name);
    // An own parameter, else the definition's (trimmed); keys match without regard to case.
    std::optional<QString> parameter(const QString& key) const;

    // A connection attempt that gets no answer gives up after this many seconds.
    void setLoginTimeout(int seconds) { m_loginTimeout = seconds; }

    // Connects with the parameters held now. Throws planivo::Error with the client
    // library's message; the connection then stays closed.
    void open();
    // Sets the connection to not connected; does nothing when it is closed.
    void close();
    bool isOpen() const { return m_conn != nullptr; }

    PGconn* handle() const { return m_conn; }
    // Counts the opens: a server-side cursor lives only in the session that declared it.
    quint64 session() const { return m_session; }

    // How text crosses the connection, once it is open.
    text::Encoding textEncoding() const { return m_encoding; }
    // SQL text as the server is sent it. Throws planivo::Error naming the first character
    // that the client character set cannot carry: nothing is ever sent in its place.
    QByteArray encode(const QString& text) const;
    // Text that the server sent: values, column names, its messages.
    QString decode(const char* text) const;

    // The error of a failed command: the result's message, else the connection's. A
    // connection that broke on the way is closed, and the owner told (see setLostHandler).
    Error commandError(const PGresult* result);
    // Called once each time the open connection is found broken, after it was closed.
    void setLostHandler(std::function<void()> handler) { m_lostHandler = std::move(handler); }

    // The statements that the result sets send, as PQexecParams (no parameters),
    // PQprepare, PQdescribePrepared and PQexecPrepared of the unnamed statement do. Each
    // returns the last result, or null with the reason in the connection's error text;
    // throws CancelledByUser when the user cancels it before the server has finished it.
    // A connection that the server did not let go of after a cancel is closed, and the
    // owner told as for a broken one.
    PGresult* exec(const QByteArray& command);
    PGresult* prepare(const QByteArray& text);
    PGresult* describePrepared();
    PGresult* execPrepared();
    // Cursor names are unique within the connection: "1STM", "2STM", ...
    QString nextCursorName();
    // Value texts read dates in ISO form; puts the session back to it if it was changed.
    void ensureIsoDateStyle();
    // True when the server reads a backslash in a '...' literal as an escape
    // (standard_conforming_strings off).
    bool backslashEscapesInLiterals() const;

private:
    PGresult* call(const std::function<int(PGconn*)>& send);
    // A connection that can no longer be used: closed, and the owner told.
    void giveUp();

    const ConnectionDefinitions& m_registry;
    QString m_definitionName;
    QString m_driverId = QStringLiteral("PG");
    int m_loginTimeout = 15;
    PGconn* m_conn = nullptr;
    quint64 m_session = 0;
    text::Encoding m_encoding = text::Encoding::Utf8;
    std::function<void()> m_lostHandler;
    int m_cursorCount = 0;
};

// A message of the client library. Its own words, and the system's texts inside them
// ("Connection refused"), come in the locale's encoding; what the server says comes in the
// connection's client character set. Each part is read as what it is.
QString libraryMessage(const char* text);
// The last error text of the connection.
QString connectionErrorText(PGconn* conn);

} // namespace planivo
