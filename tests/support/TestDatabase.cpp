/*
 * Ties tests to the servers that scripts/test starts. Ports come from environment variables, libpq
 * sessions are opened on them, and setup SQL runs over a shared administrative session created on
 * first use. restartServer runs the restart command that scripts/test supplies, then resets that
 * shared session so exec keeps working.
 */
#include "support/TestDatabase.h"

#include "data/Connection.h"
#include "data/ServerDefinition.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QProcess>

#include <cstdlib>
#include <memory>

namespace testdb {

namespace {

int portFrom(const char* variable)
{
    const char* value = std::getenv(variable);
    // A missing variable aborts the whole binary, not just one test, because no test that needs
    // the server could run without it.
    if (!value || !*value) {
        ADD_FAILURE() << variable << " is not set: run the tests through scripts/test";
        std::abort();
    }
    return std::atoi(value);
}

PGconn* sessionOn(int port, const char* clientEncoding)
{
    const QStringList lines = planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), port);
    // The session's settings are in the connection string, so a reset keeps them.
    const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=WEEKMF_FOGIX user=postgres password=%2 "
                                               "client_encoding=%3 options='-c client_min_messages=warning'")
                                    .arg(port)
                                    .arg(lines[3].section(u'=', 1), QLatin1String(clientEncoding))
                                    .toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        ADD_FAILURE() << "cannot reach the test server on port " << port << ": " << PQerrorMessage(conn);
        std::abort();
    }
    return conn;
}

void execOn(PGconn* conn, const QByteArray& sql)
{
    // PQclear frees the result on every path, including the failing one.
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn, sql.constData()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        FAIL() << "setup SQL failed: " << PQresultErrorMessage(result.get()) << sql.toStdString();
}

PGconn* admin()
{
    // Opened once, on first use, and kept for the rest of the run. Each later call returns the
    // same session.
    static PGconn* conn = openSession();
    return conn;
}

} // namespace

int port()
{
    return portFrom("PLANIVO_TEST_PGPORT");
}

int sqlAsciiPort()
{
    return portFrom("PLANIVO_TEST_SQL_ASCII_PGPORT");
}

PGconn* openSession()
{
    return sessionOn(port(), "UTF8");
}

void exec(const QString& sql)
{
    execOn(admin(), sql.toUtf8());
}

void execOnSqlAscii(const QByteArray& sql)
{
    // The SQL_ASCII server keeps its own session, also opened once on first use.
    static PGconn* conn = sessionOn(sqlAsciiPort(), "SQL_ASCII");
    execOn(conn, sql);
}

void restartServer()
{
    // scripts/test, which started the server, knows how it runs and how it restarts.
    const QString restart = qEnvironmentVariable("PLANIVO_TEST_RESTART");
    ASSERT_FALSE(restart.isEmpty()) << "PLANIVO_TEST_RESTART is not set: run the tests through scripts/test";
    QProcess command;
    command.setProcessChannelMode(QProcess::MergedChannels);
    command.start(restart, {});
    ASSERT_TRUE(command.waitForFinished(90000)) << "the server's restart did not end";
    ASSERT_EQ(command.exitCode(), 0) << command.readAll().toStdString();
    // The restart ended every session, this one included. PQreset reconnects it with the same
    // connection string, so its settings return with it.
    PQreset(admin());
    ASSERT_EQ(PQstatus(admin()), CONNECTION_OK) << PQerrorMessage(admin());
}

void connect(planivo::ConnectionDefinitions& registry, planivo::Connection& connection, int serverPort)
{
    registry.add(planivo::kDefinitionName, planivo::kDriverId,
                 planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), serverPort));
    connection.setDefinitionName(planivo::kDefinitionName);
    connection.open();
}

} // namespace testdb
