#include "support/TestDatabase.h"

#include "data/Connection.h"
#include "data/ServerDefinition.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QProcess>

#include <cstdlib>
#include <memory>

namespace testdb {

int port()
{
    const char* value = std::getenv("PLANIVO_TEST_PGPORT");
    if (!value || !*value) {
        ADD_FAILURE() << "PLANIVO_TEST_PGPORT is not set: run the tests through scripts/test";
        std::abort();
    }
    return std::atoi(value);
}

PGconn* openSession()
{
    const QStringList lines = planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), port());
    // The session's settings are in the connection string, so a reset keeps them.
    const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=WEEKMF_FOGIX user=postgres password=%2 "
                                               "client_encoding=UTF8 options='-c client_min_messages=warning'")
                                    .arg(port())
                                    .arg(lines[3].section(u'=', 1))
                                    .toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(conn);
        std::abort();
    }
    return conn;
}

namespace {

PGconn* admin()
{
    static PGconn* conn = openSession();
    return conn;
}

} // namespace

void exec(const QString& sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(admin(), sql.toUtf8().constData()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        FAIL() << "setup SQL failed: " << PQresultErrorMessage(result.get()) << sql.toStdString();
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
    PQreset(admin());
    ASSERT_EQ(PQstatus(admin()), CONNECTION_OK) << PQerrorMessage(admin());
}

void connect(planivo::ConnectionDefinitions& registry, planivo::Connection& connection)
{
    registry.add(planivo::kDefinitionName, planivo::kDriverId,
                 planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), port()));
    connection.setDefinitionName(planivo::kDefinitionName);
    connection.open();
}

} // namespace testdb
