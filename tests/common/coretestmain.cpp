#include <QCoreApplication>
#include <gtest/gtest.h>

// The test main of the layers without widgets: a QCoreApplication, no display.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
