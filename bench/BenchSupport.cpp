/*
 * Provides the shared plumbing of the benchmark programs: command-line parsing into Options, the
 * query text, a bare libpq connection, memory readings from /proc and the result line. A run
 * parses its options first, then connects and measures. fail ends the process with status 2 on any
 * setup error, so callers need no error paths of their own.
 */
#include "BenchSupport.h"

#include "data/ServerDefinition.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>

namespace bench {

Options parseOptions(int argc, char** argv, const QStringList& modes)
{
    Options options;
    // Reads arguments in key/value pairs and skips unknown keys; a trailing key with no value
    // stops the loop.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == QLatin1String("--mode"))
            options.mode = value;
        else if (key == QLatin1String("--port"))
            options.port = value.toInt();
        else if (key == QLatin1String("--table"))
            options.table = value;
    }
    // An even argc means an odd count of arguments, so a key lacks its value: "prog --mode bare
    // --port" has argc 4 and gets the usage line. A non-numeric port reads as 0 and fails too.
    if (!modes.contains(options.mode) || options.port <= 0 || argc % 2 == 0)
        fail("usage: " + std::string(argv[0]) + " --mode " + modes.join('|').toStdString() +
             " --port <n> [--table <name>]");
    return options;
}

QByteArray benchQuery(const Options& options)
{
    return "select * from " + options.table.toUtf8();
}

PGconn* connectBare(int port, const char* clientEncoding)
{
    // The password is the program's own, taken from its connection definition.
    const QString password = planivo::serverDefinitionLines(QStringLiteral("127.0.0.1"), port)[3].section(u'=', 1);
    const QByteArray conninfo = QStringLiteral("hostaddr=127.0.0.1 port=%1 dbname=WEEKMF_FOGIX user=postgres password=%2")
                                    .arg(port)
                                    .arg(password)
                                    .toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK)
        fail(std::string("cannot connect: ") + PQerrorMessage(conn));
    if (PQsetClientEncoding(conn, clientEncoding) != 0)
        fail(std::string("cannot set the client encoding: ") + PQerrorMessage(conn));
    return conn;
}

namespace {

double statusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    fail("no " + field + " in /proc/self/status");
}

} // namespace

double residentMiB() { return statusMiB("VmRSS"); }
double peakResidentMiB() { return statusMiB("VmHWM"); }

Report& Report::add(const char* key, double value)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, " %s=%.4f", key, value);
    m_line += buffer;
    return *this;
}

Report& Report::add(const char* key, long long value)
{
    m_line += " " + std::string(key) + "=" + std::to_string(value);
    return *this;
}

void fail(const std::string& message)
{
    std::fprintf(stderr, "bench: %s\n", message.c_str());
    std::exit(2);
}

} // namespace bench
