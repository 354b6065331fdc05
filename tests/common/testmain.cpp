#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs with a QApplication; without a display it uses the offscreen
// platform (test discovery at build time runs the binaries too).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
