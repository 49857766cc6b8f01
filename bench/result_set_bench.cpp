// The all-rows open of a large query and the value text of every cell, against bare libpq
// reading the same answer with PQgetvalue. One contender per run: bench/run alternates them.
//
//   libpq: PQexec of the text, then PQgetvalue of every cell (the client encoding is
//          UTF8, as on the program's connection, so both receive the same bytes).
//   blocking: the calls that the all-rows open makes (prepare, describe, execute the
//          unnamed statement), each blocking until the answer is in, as libpq's
//          synchronous functions do; then PQgetvalue of every cell. Its open_s is what
//          ours would take if it did not keep the event loop running while it waits.
//   ours:  ResultSet (all rows) opened on the program's connection, then valueTextAt of
//          every cell, as the grid and the program's other readers see them.
//   utf8:  the same open, then appendValueUtf8At of every cell: the export's path.
#include "BenchSupport.h"

#include "data/Connection.h"
#include "data/ConnectionDefinitions.h"
#include "data/ResultSet.h"
#include "data/ServerDefinition.h"
#include "foundation/Error.h"
#include "foundation/Startup.h"

#include <QCoreApplication>
#include <functional>
#include <libpq-fe.h>

namespace {

void report(const bench::Options& options, double openSeconds, double totalSeconds, double residentBefore,
            int rows, long long size)
{
    bench::Report(options.mode)
        .add("open_s", openSeconds)
        .add("total_s", totalSeconds)
        .add("memory_mib", bench::peakResidentMiB() - residentBefore)
        .add("rows", (long long)rows)
        .add("bytes", size)
        .print();
}

// Opens the text on a bare connection with `open`, then reads every cell with PQgetvalue.
void runBare(const bench::Options& options, const std::function<PGresult*(PGconn*, const QByteArray&)>& open)
{
    PGconn* conn = bench::connectBare(options.port, "UTF8");
    PQclear(PQexec(conn, "SET DateStyle TO ISO"));
    const double before = bench::residentMiB();
    bench::Stopwatch clock;
    PGresult* result = open(conn, bench::benchQuery(options));
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        bench::fail(PQresultErrorMessage(result));
    const double openSeconds = clock.seconds();
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    long long bytes = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            bytes += std::char_traits<char>::length(PQgetvalue(result, r, c));
    report(options, openSeconds, clock.seconds(), before, rows, bytes);
    PQclear(result);
    PQfinish(conn);
}

PGresult* openWithExec(PGconn* conn, const QByteArray& text)
{
    return PQexec(conn, text.constData());
}

PGresult* openPreparedBlocking(PGconn* conn, const QByteArray& text)
{
    PQclear(PQprepare(conn, "", text.constData(), 0, nullptr));
    PQclear(PQdescribePrepared(conn, ""));
    return PQexecPrepared(conn, "", 0, nullptr, nullptr, nullptr, 0);
}

void runOurs(const bench::Options& options)
{
    planivo::ConnectionDefinitions definitions;
    definitions.add(planivo::kDefinitionName, planivo::kDriverId,
                    planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), options.port));
    planivo::Connection connection(definitions);
    connection.setDefinitionName(planivo::kDefinitionName);
    connection.open();
    planivo::ResultSet rows(QStringLiteral("q_consulta"), connection, planivo::ResultSet::FetchMode::AllRows);
    rows.addSql(QString::fromUtf8(bench::benchQuery(options)));

    const double before = bench::residentMiB();
    bench::Stopwatch clock;
    rows.open();
    const double openSeconds = clock.seconds();
    const int count = rows.rowCount();
    const int columns = rows.columnCount();
    long long characters = 0;
    if (options.mode == QLatin1String("ours")) {
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < columns; ++c)
                characters += rows.valueTextAt(r, c).size();
    } else {
        std::string value;
        const std::shared_ptr<const planivo::ResultRows> answer = rows.rows();
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < columns; ++c) {
                value.clear();
                answer->appendValueUtf8At(r, c, value);
                characters += (long long)value.size();
            }
    }
    report(options, openSeconds, clock.seconds(), before, count, characters);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    planivo::prepareApplication();
    const bench::Options options = bench::parseOptions(argc, argv, {"libpq", "blocking", "ours", "utf8"});
    try {
        if (options.mode == QLatin1String("libpq"))
            runBare(options, openWithExec);
        else if (options.mode == QLatin1String("blocking"))
            runBare(options, openPreparedBlocking);
        else
            runOurs(options);
    } catch (const planivo::Error& error) {
        bench::fail(error.message().toStdString());
    }
    return 0;
}
