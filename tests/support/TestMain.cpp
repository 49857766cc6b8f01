#include "foundation/Startup.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

// Every test binary runs with a QApplication (offscreen under ctest), so tests of
// windows and of the core share one entry point.
int main(int argc, char** argv)
{
    // The program's connection falls back on libpq's defaults before the first "Conectar";
    // the tests expect the defaults themselves, not what a developer's shell says.
    for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD", "PGSERVICE",
                             "PGPASSFILE", "PGOPTIONS", "PGCONNECT_TIMEOUT"})
        qunsetenv(name);
    QApplication app(argc, argv);
    // A locale that glibc lacks leaves the C one in place without a word: the run in the
    // users' setting would then test nothing of it.
    const QByteArray wanted = qgetenv("LC_ALL");
    if (!wanted.isEmpty() && wanted != std::setlocale(LC_CTYPE, nullptr)) {
        std::fprintf(stderr, "the locale %s is not installed (locale -a)\n", wanted.constData());
        return 1;
    }
    planivo::prepareApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
