#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs with a QApplication (offscreen under ctest), so tests of
// windows and of the core share one entry point.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
