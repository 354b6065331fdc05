#include <gtest/gtest.h>

#ifdef QORVIN_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef QORVIN_TEST_PROGRAMMER_CHECKS
#include "table/programmercheck.h"

namespace {
// An impossible call fails the running test; tests that expect one capture it with
// ProgrammerErrorLog.
void failTheRunningTest(const char *expression, const char *file, int line)
{
    ADD_FAILURE_AT(file, line) << "impossible argument: " << expression;
}
} // namespace
#endif

// Every test binary runs with a QApplication (QCoreApplication for the layers without
// widgets); without a display it uses the offscreen platform (test discovery at build time
// runs the binaries too).
int main(int argc, char **argv)
{
#ifdef QORVIN_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QORVIN_TEST_PROGRAMMER_CHECKS
    programmercheck::SetHandler(&failTheRunningTest);
#endif
    return RUN_ALL_TESTS();
}
