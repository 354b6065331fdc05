#include "engine/monitorengine.h"
#include "manualclock.h"
#include "monitorrows.h"
#include "recordingrunresults.h"
#include "recordingscreen.h"
#include "scriptedserver.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

enum class Pause { None, Stopped, Suspended };

// A silent server whose attempt is under way when the clock jumps: the process was
// stopped (SIGSTOP: both clocks move on) or the machine suspended (only the wall clock
// moves) for longer than the time-out. The attempt started before the gap is no time-out
// of the server; without the gap the same wait is one.
class SleepGapTest : public ::testing::TestWithParam<Pause>
{
protected:
    SleepGapTest()
    {
        engine.setClock(clock);
        engine.Settings().iTimerN = 0; // every tick runs a task
        engine.Settings().iTimeOut = 50;
        engine.Settings().iReplyLim = 1;
        engine.Settings().iPingLim = 0;
        engine.addRunResults(&results);
    }
    ~SleepGapTest() override { engine.TaskTimer().stop(); }

    ScriptedServer server{ScriptedServer::Behaviour::Silent};
    RecordingScreen screen;
    ManualClock clock;
    RecordingRunResults results;
    MonitorEngine engine{screen};
};

TEST_P(SleepGapTest, AnAttemptAcrossAGapIsNeitherTimedOutNorAlarmed)
{
    const bool slept = GetParam() != Pause::None;
    const int row = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    engine.CmdStart();
    engine.TimerProc_Timer(); // the attempt starts
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received == "hi"; }, 5000));
    QTest::qWait(80); // past the 50 ms time-out in real time too
    if (GetParam() == Pause::Suspended)
        clock.setWallTime(clock.now().addSecs(30));
    else
        clock.advanceMs(slept ? 30'000 : 1'000);
    engine.TimerProc_Timer();

    const QString errors = engine.Table().CellText(row, Column::ReplyErr).value_or(QString());
    const auto timeouts =
        std::count_if(results.outcomes.begin(), results.outcomes.end(),
                      [](const RowOutcome &o) { return o.socket == SocketOutcome::Timeout; });
    if (slept) {
        EXPECT_EQ(errors, QStringLiteral("0"));
        EXPECT_EQ(timeouts, 0);
        EXPECT_TRUE(screen.messages.empty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections == 2; }, 5000))
            << "the next run probes afresh";
    } else {
        EXPECT_EQ(errors, QStringLiteral("1"));
        EXPECT_EQ(timeouts, 1);
        EXPECT_EQ(screen.messages.size(), 1u);
    }
}

std::string pauseName(const ::testing::TestParamInfo<Pause> &info)
{
    switch (info.param) {
    case Pause::None:
        return "Awake";
    case Pause::Stopped:
        return "Stopped";
    case Pause::Suspended:
        return "Suspended";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Gap, SleepGapTest,
                         ::testing::Values(Pause::None, Pause::Stopped, Pause::Suspended),
                         pauseName);

} // namespace
