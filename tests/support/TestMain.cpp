#include "app/Startup.h"

#include <QApplication>
#include <gtest/gtest.h>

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
    planivo::prepareApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
