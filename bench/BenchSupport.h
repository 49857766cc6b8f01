#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <string>

struct pg_conn;
typedef struct pg_conn PGconn;

// What every benchmark program shares: its command line, the clock, the process's memory
// and the one line of results it prints for bench/run to collect.
namespace bench {

struct Options {
    QString mode;
    int port = 0;
    QString table = QStringLiteral("bench_rows");
};

// --mode <name> --port <n> [--table <name>]; exits with a usage line when wrong.
Options parseOptions(int argc, char** argv, const QStringList& modes);

// "select * from <table>": the same text for every contender.
QByteArray benchQuery(const Options& options);

// A bare libpq connection to the benchmark server with the given client encoding.
PGconn* connectBare(int port, const char* clientEncoding);

// Resident and peak resident memory of this process, in MiB (/proc/self/status).
double residentMiB();
double peakResidentMiB();

class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

// Collects "key=value" pairs and prints them as one line: "bench <mode> key=value ...".
class Report {
public:
    explicit Report(const QString& mode) : m_line("bench " + mode.toStdString()) {}
    Report& add(const char* key, double value);
    Report& add(const char* key, long long value);
    void print() const { std::printf("%s\n", m_line.c_str()); std::fflush(stdout); }

private:
    std::string m_line;
};

[[noreturn]] void fail(const std::string& message);

} // namespace bench
