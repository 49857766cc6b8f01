#pragma once

#include <QString>

struct pg_conn;
typedef struct pg_conn PGconn;

namespace planivo {
class Connection;
class ConnectionDefinitions;
}

// The throwaway server that scripts/test starts. Tests that need it fail (never skip)
// when it cannot be reached.
namespace testdb {

int port();
// The second server that scripts/test starts, in SQL_ASCII, with the same database and account.
int sqlAsciiPort();
// A new session of the program's user on the program's database; the caller ends it.
PGconn* openSession();
// Runs SQL on a separate administrative connection; fails the test on error.
void exec(const QString& sql);
// The same on the SQL_ASCII server, whose text is bytes without an encoding.
void execOnSqlAscii(const QByteArray& sql);
// Restarts the test server (fast: every session ends) and waits until it accepts
// connections again. Only for tests that run alone.
void restartServer();
// Registers the program's definition for 127.0.0.1 and the port (the test server's
// unless given) and opens it.
void connect(planivo::ConnectionDefinitions& registry, planivo::Connection& connection, int serverPort = port());

} // namespace testdb
