#include "support/TestDatabase.h"

#include "data/Connection.h"
#include "data/ServerDefinition.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QProcess>

#include <cstdlib>
#include <unistd.h>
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

namespace {

PGconn* admin()
{
    static PGconn* conn = [] {
        const QStringList lines = planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), port());
        const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=WEEKMF_FOGIX user=postgres password=%2")
                                        .arg(port())
                                        .arg(lines[3].section(u'=', 1))
                                        .toUtf8();
        PGconn* c = PQconnectdb(conninfo.constData());
        if (PQstatus(c) != CONNECTION_OK) {
            ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(c);
            std::abort();
        }
        PQsetClientEncoding(c, "UTF8");
        PQexec(c, "SET client_min_messages TO warning");
        return c;
    }();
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
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(admin(), "show data_directory"), &PQclear);
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQresultErrorMessage(result.get());
    const QString dataDir = QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
    // The server runs as the postgres system user when the tests run as root.
    QStringList command{"/usr/lib/postgresql/15/bin/pg_ctl", "-D", dataDir, "-l", dataDir + "/../server.log",
                        "-m", "fast", "-w", "-t", "60", "restart"};
    if (geteuid() == 0)
        command = QStringList{"runuser", "-u", "postgres", "--"} + command;
    QProcess pgCtl;
    pgCtl.setWorkingDirectory("/");
    pgCtl.setProcessChannelMode(QProcess::MergedChannels);
    pgCtl.start(command.takeFirst(), command);
    ASSERT_TRUE(pgCtl.waitForFinished(90000)) << "pg_ctl restart did not end";
    ASSERT_EQ(pgCtl.exitCode(), 0) << pgCtl.readAll().toStdString();
    PQreset(admin());
    ASSERT_EQ(PQstatus(admin()), CONNECTION_OK) << PQerrorMessage(admin());
    PQsetClientEncoding(admin(), "UTF8");
    PQclear(PQexec(admin(), "SET client_min_messages TO warning"));
}

void connect(planivo::ConnectionDefinitions& registry, planivo::Connection& connection)
{
    registry.add(planivo::kDefinitionName, planivo::kDriverId,
                 planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), port()));
    connection.setDefinitionName(planivo::kDefinitionName);
    connection.open();
}

} // namespace testdb
