#include "engine/whenrunidle.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Runs the events posted so far, as the event loop does once a run has returned.
void runPostedEvents()
{
    QCoreApplication::processEvents();
}

TEST(WhenRunIdle, OpensAtOnceWithoutARun)
{
    QObject context;
    bool opened = false;
    WhenRunIdle(&context, [&] { opened = true; });
    EXPECT_TRUE(opened);
}

TEST(WhenRunIdle, WaitsForTheLastRunToEndAndOpensInOrder)
{
    QObject context;
    QStringList opened;
    bool first = false;
    bool second = false;
    auto firstRun = std::make_optional<TaskRunMark>(first);
    {
        const TaskRunMark secondRun(second); // another engine's run, inside the first
        WhenRunIdle(&context, [&] { opened << QStringLiteral("a"); });
        EXPECT_TRUE(second);
        EXPECT_TRUE(AnyTaskRunInProgress());
    }
    EXPECT_FALSE(second);
    WhenRunIdle(&context, [&] { opened << QStringLiteral("b"); });
    runPostedEvents();
    EXPECT_TRUE(opened.isEmpty()) << "the first run is still in progress";
    firstRun.reset();
    EXPECT_FALSE(first);
    EXPECT_FALSE(AnyTaskRunInProgress());
    EXPECT_TRUE(opened.isEmpty()) << "opened from the event loop, not from the run's end";
    runPostedEvents();
    EXPECT_EQ(opened, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    runPostedEvents();
    EXPECT_EQ(opened.size(), 2) << "each opens once";
}

TEST(WhenRunIdle, DropsWhatBelongsToAnObjectDestroyedMeanwhile)
{
    auto gone = std::make_unique<QObject>();
    QObject kept;
    QStringList opened;
    {
        bool running = false;
        const TaskRunMark run(running);
        WhenRunIdle(gone.get(), [&] { opened << QStringLiteral("gone"); });
        WhenRunIdle(&kept, [&] { opened << QStringLiteral("kept"); });
        gone.reset();
    }
    runPostedEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("kept")});
}

// The events after one run may be run by the next run, which lets events run as well:
// what waits then opens after that run.
TEST(WhenRunIdle, WaitsOutARunThatStartsBeforeTheEventLoopOpensIt)
{
    QObject context;
    bool opened = false;
    bool running = false;
    {
        const TaskRunMark run(running);
        WhenRunIdle(&context, [&] { opened = true; });
    }
    {
        const TaskRunMark next(running);
        runPostedEvents();
        EXPECT_FALSE(opened);
    }
    runPostedEvents();
    EXPECT_TRUE(opened);
}

} // namespace
