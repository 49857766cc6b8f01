#pragma once

#include "data/ConnectionDefinitions.h"

#include <QString>
#include <optional>

struct pg_conn;
typedef struct pg_conn PGconn;

namespace planivo {

// The program's one connection to the server. It carries two parameters of its own,
// CharacterSet=LATIN1 and DriverID=PG, and reads every other one from the definition it
// points at. Text crosses it as Latin-1.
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

    // Connects with the parameters held now. Throws planivo::Error with the client
    // library's message; the connection then stays closed.
    void open();
    // Sets the connection to not connected; does nothing when it is closed.
    void close();
    bool isOpen() const { return m_conn != nullptr; }

    PGconn* handle() const { return m_conn; }
    // Cursor names are unique within the connection: "1STM", "2STM", ...
    QString nextCursorName();
    // Value texts read dates in ISO form; puts the session back to it if it was changed.
    void ensureIsoDateStyle();
    // True when the server reads a backslash in a '...' literal as an escape
    // (standard_conforming_strings off).
    bool backslashEscapesInLiterals() const;

private:
    const ConnectionDefinitions& m_registry;
    QString m_definitionName;
    QString m_driverId = QStringLiteral("PG");
    PGconn* m_conn = nullptr;
    int m_cursorCount = 0;
};

// A message of the client library. Its own words, and the system's texts inside them
// ("Connection refused"), come in the locale's encoding; what the server says comes in the
// connection's client character set. Each part is read as what it is.
QString libraryMessage(const char* text);
// The last error text of the connection.
QString connectionErrorText(PGconn* conn);

} // namespace planivo
