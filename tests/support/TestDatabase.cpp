#include "support/TestDatabase.h"

#include "data/Connection.h"
#include "data/ServerDefinition.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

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

void connect(planivo::ConnectionDefinitions& registry, planivo::Connection& connection)
{
    registry.add(planivo::kDefinitionName, planivo::kDriverId,
                 planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), port()));
    connection.setDefinitionName(planivo::kDefinitionName);
    connection.open();
}

} // namespace testdb
