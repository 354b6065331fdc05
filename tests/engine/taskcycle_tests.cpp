/*
 * Drives whole task runs of MonitorEngine by calling its timer handler directly and checks
 * countdown, time-outs, reconnects, echoes and the screen texts. Each TimerProc_Timer call is one
 * tick, which either runs the task over the rows or counts down towards the next run. A run lets
 * events in while it works on a row, so tests queue a zero timer beforehand to stop, append or
 * sort in the middle of it. Rows carry their stamp, tag and ping statistics from run to run, and
 * tests plant old values there to stand for earlier runs.
 */
#include "engine/monitorengine.h"
#include "monitorrows.h"
#include "platform/tcpclient.h"
#include "recordingscreen.h"
#include "scriptedserver.h"
#include "table/timestamp.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Behaviour = ScriptedServer::Behaviour;

// Each test gets its own engine and screen, with the round counter at 1 and monitoring stopped.
class TaskCycleTest : public ::testing::Test
{
protected:
    // Baseline settings: a countdown of 3, a time-out of 1000 ms, and warnings at the fifth
    // failure. Tests that need other values overwrite them before the first tick.
    TaskCycleTest()
    {
        engine.SetCaptions(QStringLiteral("Cap"), QStringLiteral("Tips"));
        engine.Settings().iTimerN = 3;
        engine.Settings().iTimeOut = 1000;
        engine.Settings().iReplyLim = 5;
        engine.Settings().iPingLim = 5;
    }
    // Stops the timer while the engine and the screen still exist, also when a test ends early on
    // a failed assertion.
    ~TaskCycleTest() override { engine.TaskTimer().stop(); }

    QString cell(int i, Column key) { return engine.Table().CellText(i, key).value_or("<none>"); }

    // Starts monitoring; the timer itself never fires in these tests, the ticks are driven.
    void start()
    {
        // CmdStart is a toggle, so this helper expects monitoring to be off; called a second time
        // it would stop it.
        engine.CmdStart();
        ASSERT_TRUE(engine.TaskTimer().isActive());
    }

    // Declared before the engine so that it is still there while the engine is destroyed.
    RecordingScreen screen;
    MonitorEngine engine{screen};
};

// With iTimerN at 3, a run is followed by three countdown ticks and the next run comes on the
// fourth, so the period is N plus one ticks.
TEST_F(TaskCycleTest, StartRunsAtOnceThenCountsDownAndRunsEveryNPlusOneTicks)
{
    start();
    EXPECT_EQ(screen.startCaption, QStringLiteral("停止监控"));
    EXPECT_EQ(screen.trayTips.last(), QStringLiteral("Tips\r\n正在监控..."));

    engine.TimerProc_Timer(); // first tick: a task run over the empty table
    EXPECT_EQ(screen.captions.last(), QStringLiteral("Cap[任务正在进行...]"));
    // With no rows there is nothing to divide by, and the text leaves out the percentage.
    EXPECT_EQ(screen.panels[1], QStringLiteral("SOCKET回应:0/0"));
    EXPECT_TRUE(screen.panels[2].startsWith(QStringLiteral("任务正在进行:")));
    // The round starts at 1 and moves on at the end of a run, so during a run it is the number of
    // that run. The loss rate is worked out against it.
    EXPECT_EQ(engine.Table().iRound, 2);
    EXPECT_EQ(screen.colorCalls, 1);

    // The countdown begins at N minus one, because the tick that shows 2 has already used up one
    // of the three.
    const QStringList expected = {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")};
    for (const QString &s : expected) {
        engine.TimerProc_Timer();
        EXPECT_EQ(screen.captions.last(),
                  QStringLiteral("Cap[ ") + s + QStringLiteral(" 秒后开始下次任务]"));
        EXPECT_EQ(screen.panels[2], QStringLiteral("下次开始任务:") + s + QStringLiteral("秒后"));
        EXPECT_EQ(screen.trayTips.last(),
                  QStringLiteral("Tips\r\n下次开始任务:") + s + QStringLiteral("秒后"));
        EXPECT_EQ(screen.panels[3], QStringLiteral("Socket异常:0"));
        EXPECT_EQ(screen.panels[4], QStringLiteral("Ping异常:0"));
    }
    EXPECT_EQ(engine.Table().iRound, 2) << "three countdown ticks, no run";
    engine.TimerProc_Timer();
    EXPECT_EQ(engine.Table().iRound, 3) << "the fourth tick after a run starts the next";

    // The second call switches monitoring off and puts the idle texts back.
    engine.CmdStart();
    EXPECT_FALSE(engine.TaskTimer().isActive());
    EXPECT_EQ(screen.startCaption, QStringLiteral("开始监控"));
    EXPECT_EQ(screen.panels[2], QStringLiteral("任务等待开始"));
    EXPECT_EQ(screen.captions.last(), QStringLiteral("Cap[等待开始任务]"));
    EXPECT_EQ(screen.trayTips.last(), QStringLiteral("Tips\r\n等待开始任务..."));
}

// Two rows enter the run in different states: one with a stamp 2 seconds old, still pending, and
// one with a finished duration. The first is recorded as timed out and left alone until the next
// run; the second is connected again.
TEST_F(TaskCycleTest, PendingAttemptPastTheTimeOutIsRecordedAndNotRetriedThisRun)
{
    // Stamps hold a time of day without a date. Just after midnight, 2 seconds ago would be
    // 23:59:58, which looks later than now.
    if (QTime::currentTime() < QTime(0, 0, 5))
        GTEST_SKIP() << "a stamp from before midnight cannot time out";
    ScriptedServer server(Behaviour::Answer, "pong");
    const int late = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    const int answered = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    // Two seconds exceed the 1000 ms time-out, which saves the test from waiting for a real one.
    engine.Table().SetCellText(late, Column::ReplyTime,
                               FormatStamp(QTime::currentTime().addSecs(-2)));
    // One more failure makes 5, the limit, so exactly one warning is expected.
    engine.Table().SetCellText(late, Column::ReplyErr, QStringLiteral("4"));
    // A duration has no colon, which marks the attempt as finished and not pending.
    engine.Table().SetCellText(answered, Column::ReplyTime, QStringLiteral("118ms"));

    start();
    engine.TimerProc_Timer();

    EXPECT_EQ(cell(late, Column::ReplyTime), QStringLiteral("超过1000ms"));
    EXPECT_EQ(cell(late, Column::Status), QStringLiteral("SOCKET超时:1000ms"));
    EXPECT_EQ(cell(late, Column::ReplyErr), QStringLiteral("5"));
    EXPECT_EQ(engine.Table().CellTag(late, Column::ReplyErr), QStringLiteral("1"));
    EXPECT_EQ(cell(late, Column::PingTime), QStringLiteral("0")) << "no echo for a timed-out row";
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].first, QStringLiteral("IP:127.0.0.1\r\n状态:SOCKET超时:1000ms"));
    // The run may already have received the new answer, so either a fresh stamp or a new duration
    // is accepted.
    EXPECT_TRUE(cell(answered, Column::ReplyTime).contains(u':')
                || cell(answered, Column::ReplyTime).endsWith(u"ms"));
    EXPECT_NE(cell(answered, Column::ReplyTime), QStringLiteral("118ms"))
        << "answered rows are reconnected";
    EXPECT_EQ(engine.Table().iRound, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections == 1; }, 5000));
    // Leaves time for an unwanted second connection to arrive, which the check right after the
    // first would miss.
    QTest::qWait(100);
    EXPECT_EQ(server.connections, 1) << "only the answered row connects";
}

// Port 0 and an empty host cannot be connected to. Such a failure writes no error at first: the
// row looks like any pending attempt, and the time-out of a later run records it once.
TEST_F(TaskCycleTest, ConnectRefusedAtOnceStaysPendingAndTimesOutNextRun)
{
    if (QTime::currentTime() < QTime(0, 0, 5))
        GTEST_SKIP() << "a stamp from before midnight cannot time out";
    const int badPort = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), 0);
    const int noHost = AddMonitorRow(engine, QString(), 80);
    start();
    engine.TimerProc_Timer();
    // Gives a delayed error event the time to show up before the rows are checked.
    QTest::qWait(50);
    for (int i : {badPort, noHost}) {
        EXPECT_EQ(cell(i, Column::Status), QStringLiteral("正在尝试连接服务器")) << i;
        EXPECT_TRUE(cell(i, Column::ReplyTime).contains(u':')) << "the row keeps its stamp";
        EXPECT_EQ(cell(i, Column::ReplyErr), QStringLiteral("0")) << i;
    }
    EXPECT_EQ(engine.Table().iSockErrCount, 0);

    // Ages both stamps past the 1000 ms time-out without waiting.
    for (int i : {badPort, noHost})
        engine.Table().SetCellText(i, Column::ReplyTime,
                                   FormatStamp(QTime::currentTime().addSecs(-2)));
    // Skips the countdown, which would otherwise use up the next three ticks.
    engine.RunTaskAtNextTick();
    engine.TimerProc_Timer();
    for (int i : {badPort, noHost}) {
        EXPECT_EQ(cell(i, Column::Status), QStringLiteral("SOCKET超时:1000ms")) << i;
        EXPECT_EQ(cell(i, Column::ReplyErr), QStringLiteral("1")) << "counted once, not twice";
    }
}

// Runs closer together than the time-out leave an attempt under way alone (the row is
// still pinged), so a server that accepts and never answers is recorded as timed out.
TEST_F(TaskCycleTest, RunsShorterThanTheTimeOutLetASilentServerTimeOut)
{
    if (QTime::currentTime() < QTime(0, 0, 10))
        GTEST_SKIP() << "a stamp from before midnight cannot time out";
    ScriptedServer server(Behaviour::Silent);
    engine.Settings().iTimerN = 0; // every tick runs the task
    engine.Settings().iTimeOut = 300;
    const int i =
        AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("ping"));
    start();
    engine.TimerProc_Timer();
    // The request has to be on its way before the second run, so that this run meets an attempt
    // waiting for its reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received == "ping"; }, 5000));
    // An attempt started anew would write a new stamp, so an unchanged one shows that the run did
    // not touch it.
    const QString stamp = cell(i, Column::ReplyTime);
    // Cleared so that a value found after the next tick must come from that run's own echo.
    engine.Table().SetCellText(i, Column::PingTime, QStringLiteral("0"));
    engine.TimerProc_Timer();
    EXPECT_EQ(cell(i, Column::ReplyTime), stamp) << "the attempt under way is kept";
    EXPECT_EQ(cell(i, Column::Status), QStringLiteral("已发送数据包,等待回应..."));
    EXPECT_NE(cell(i, Column::PingTime), QStringLiteral("0")) << "the row is still pinged";

    const QString timedOut = QStringLiteral("SOCKET超时:300ms");
    // With 100 ms between runs, a time-out of 300 ms is normally met after a few of them. The
    // limit of 50 runs, about 5 seconds, ends the loop when the status never comes.
    for (int run = 0; run < 50 && cell(i, Column::Status) != timedOut; ++run) {
        QTest::qWait(100); // the interval between runs
        engine.TimerProc_Timer();
    }
    EXPECT_EQ(cell(i, Column::Status), timedOut);
    EXPECT_EQ(cell(i, Column::ReplyErr), QStringLiteral("1"));
    // Still 1 because the run that records the time-out does not connect again, and the loop stops
    // right after it.
    EXPECT_EQ(server.connections, 1) << "one attempt, timed out";
}

// A timed-out row is neither connected nor pinged. As the only row it is also the last, and
// skipping that work must not skip the end of the run, where the colours are drawn and the round
// moves on.
TEST_F(TaskCycleTest, TimedOutLastRowStillEndsTheRunWithColoursAndRound)
{
    if (QTime::currentTime() < QTime(0, 0, 5))
        GTEST_SKIP() << "a stamp from before midnight cannot time out";
    const int only = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), 1);
    engine.Table().SetCellText(only, Column::ReplyTime,
                               FormatStamp(QTime::currentTime().addSecs(-2)));
    start();
    engine.TimerProc_Timer();
    EXPECT_EQ(cell(only, Column::Status), QStringLiteral("SOCKET超时:1000ms"));
    EXPECT_EQ(screen.colorCalls, 1);
    EXPECT_EQ(engine.Table().iRound, 2);
}

// Stopping takes effect between rows: row 1 gets its connection attempt and its echo, rows 2 and 3
// keep their initial status. The cut-off run does not count, so the round stays at 1 and no
// colours are drawn.
TEST_F(TaskCycleTest, StopDuringARunEndsItAfterTheCurrentRow)
{
    ScriptedServer server(Behaviour::Silent);
    for (int i = 0; i < 3; ++i)
        AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    start();
    // The stop click is handled while the first row lets events run.
    QTimer::singleShot(0, &engine, [this] { engine.CmdStart(); });
    engine.TimerProc_Timer();

    EXPECT_NE(cell(1, Column::Status), QStringLiteral("初始化完成"));
    EXPECT_NE(cell(1, Column::PingTime), QStringLiteral("0")) << "the current row is finished";
    EXPECT_EQ(cell(2, Column::Status), QStringLiteral("初始化完成"));
    EXPECT_EQ(cell(3, Column::Status), QStringLiteral("初始化完成"));
    EXPECT_EQ(engine.Table().iRound, 1);
    EXPECT_EQ(screen.colorCalls, 0);
    EXPECT_EQ(screen.panels[2], QStringLiteral("任务等待开始"));
    // The mark of a run in progress must be cleared on this early way out too, since a tick
    // arriving while a run is in progress is dropped.
    EXPECT_FALSE(engine.TaskRunInProgress());
}

// The handler is entered again from inside a run that is letting events through. The inner call
// must return without starting a run of its own, or rows would be connected twice.
TEST_F(TaskCycleTest, ATickArrivingDuringARunIsDropped)
{
    ScriptedServer server(Behaviour::Silent);
    for (int i = 0; i < 2; ++i)
        AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    start();
    int nested = 0;
    // Stop and start clicked during the run restart the timer; its tick comes at once.
    QTimer::singleShot(0, &engine, [&] {
        // Stop and then start leave monitoring switched on, so the tick below is dropped because a
        // run is in progress and not because monitoring is off.
        engine.CmdStart();
        engine.CmdStart();
        ++nested;
        engine.TimerProc_Timer();
    });
    engine.TimerProc_Timer();
    // Makes sure that the inner tick really happened, as the checks below would also hold without
    // it.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(engine.Table().iRound, 2) << "one run, not two";
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections == 2; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(server.connections, 2) << "each row connected once";
}

// The tick mark does not decide whether a row is probed, and the number of rows is fixed when the
// run begins.
TEST_F(TaskCycleTest, RowCountIsReadOnceAndEveryRowIsVisitedTickedOrNot)
{
    ScriptedServer server(Behaviour::Silent);
    AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    const int unticked = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    engine.Table().SetTicked(unticked, false);
    start();
    // A row appended while the first row lets events run waits for the next run.
    QTimer::singleShot(0, &engine,
                       [this] { AddMonitorRow(engine, QStringLiteral("127.0.0.1"), 1); });
    engine.TimerProc_Timer();
    EXPECT_NE(cell(unticked, Column::Status), QStringLiteral("初始化完成"));
    // The run began with two rows, so the third was appended too late and still has its initial
    // status.
    EXPECT_EQ(cell(3, Column::Status), QStringLiteral("初始化完成"));
}

// A real echo to the loopback address, so only the form of the time is checked and not its value.
TEST_F(TaskCycleTest, EchoToLoopbackFillsThePingColumns)
{
    ScriptedServer server(Behaviour::Silent);
    const int i = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    start();
    engine.TimerProc_Timer();
    // Whether a process may open an ICMP socket depends on the system's settings, so a refusal
    // skips the test.
    if (cell(i, Column::PingTime) == QStringLiteral("ip general failure"))
        GTEST_SKIP() << "this machine allows no ICMP socket";
    // The ping time has a space before ms, unlike the reply time.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+ ms$")).match(cell(i, Column::PingTime)).hasMatch())
        << cell(i, Column::PingTime).toStdString();
    EXPECT_EQ(cell(i, Column::PingErr), QStringLiteral("0"));
    EXPECT_EQ(engine.Table().CellTag(i, Column::PingErr), QStringLiteral("0"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^平均延时:\\d+ms  丢包率:0%$"))
                    .match(cell(i, Column::PingState))
                    .hasMatch())
        << cell(i, Column::PingState).toStdString();
    // The tooltip adds failures and rounds: no failure in one round.
    EXPECT_TRUE(engine.Table().CellToolTip(i, Column::PingState)->endsWith(u"(0/1)"));
}

// A failed echo has no time of its own, so the mean stays at 12 ms. One failure in two rounds
// gives 50 percent.
TEST_F(TaskCycleTest, FailedEchoAfterASuccessShowsTheLossAndKeepsTheMean)
{
    // An address that cannot be converted sends nothing and counts as a failed echo;
    // no client, so the row makes no connection either.
    const int i = AddMonitorRow(engine, QStringLiteral("1.2.3.4.5"), 1, {}, {}, false);
    // Makes the coming run the second one; the loss is divided by this number, and at 1 it would
    // show 100 percent.
    engine.Table().iRound = 2;
    engine.Table().Stats(i)->iPingAvg = 12; // the first run's 12 ms echo
    // The first failure already reaches this limit, so the warning is expected in this run.
    engine.Settings().iPingLim = 1;
    start();
    engine.TimerProc_Timer();
    EXPECT_EQ(cell(i, Column::PingTime), QStringLiteral("ip bad destination"));
    EXPECT_EQ(cell(i, Column::PingErr), QStringLiteral("1"));
    EXPECT_EQ(engine.Table().CellTag(i, Column::PingErr), QStringLiteral("1"));
    EXPECT_EQ(cell(i, Column::PingState), QStringLiteral("平均延时:12ms  丢包率:50%"));
    EXPECT_EQ(engine.Table().CellToolTip(i, Column::PingState),
              QStringLiteral("平均延时:12ms  丢包率:50%(1/2)"));
    EXPECT_EQ(engine.Table().iPingErrCount, 1);
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].second, QStringLiteral("注意:服务器PING异常"));
}

} // namespace

namespace {

// The list is turned round after row 1 has started. Walking on by position through 2, 3 and 4
// would then meet row3, row2 and row1, so row1 would be probed twice and row4 never.
TEST_F(TaskCycleTest, SortDuringARunProbesAndPingsEveryServerOnce)
{
    // Addresses that cannot be converted: every echo fails at once, without a socket.
    for (int r = 0; r < 4; ++r)
        AddMonitorRow(engine, QStringLiteral("1.2.3.4.5"), 1, {}, {}, false);
    // Planted on row1 to show that the tag travels with its row: after the sort, row1 is at
    // position 4.
    engine.Table().SetCellTag(1, Column::ReplyErr, QStringLiteral("1"));
    // The first row's events sort the list upside down, as a header click would.
    QTimer::singleShot(0, &engine,
                       [&] { engine.Table().SortBy(ColumnPosition(Column::DisplayName), true); });
    start();
    engine.TimerProc_Timer();

    QStringList names;
    for (int p = 1; p <= engine.Table().RowCount(); ++p) {
        names << cell(p, Column::DisplayName);
        EXPECT_EQ(cell(p, Column::Status), QStringLiteral("正在尝试连接服务器")) << p;
        // A count of 0 would mean a server that was passed over, 2 one that was visited twice.
        EXPECT_EQ(cell(p, Column::PingErr), QStringLiteral("1")) << "pinged once: " << p;
        EXPECT_EQ(engine.Table().Stats(p)->iPingFail, 1) << p;
        // One failure in the first round is 100 percent, and without a successful echo the mean is
        // 0.
        EXPECT_EQ(cell(p, Column::PingState), QStringLiteral("平均延时:0ms  丢包率:100%")) << p;
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("row4"), QStringLiteral("row3"),
                                  QStringLiteral("row2"), QStringLiteral("row1")}));
    EXPECT_EQ(engine.Table().CellTag(4, Column::ReplyErr), QStringLiteral("1"))
        << "tag moved along";
    EXPECT_EQ(engine.Table().iPingErrCount, 4);
}

// Both rows fail their echo in round 2, so both show one failure in two rounds, 50 percent. Only
// the mean tells them apart: 12 ms belongs to row1 and has to be found where row1 now is.
TEST_F(TaskCycleTest, StatisticsStayWithTheirServerAcrossASort)
{
    const int a = AddMonitorRow(engine, QStringLiteral("1.2.3.4.5"), 1, {}, {}, false);
    AddMonitorRow(engine, QStringLiteral("1.2.3.4.5"), 1, {}, {}, false);
    // Set before the run so that the planted echo counts as round 1 and the coming one as round 2.
    engine.Table().iRound = 2;
    *engine.Table().Stats(a) = {0, 12}; // row1: one 12 ms echo in the first run
    engine.Table().SortBy(ColumnPosition(Column::DisplayName), true); // row2, row1
    start();
    engine.TimerProc_Timer();
    EXPECT_EQ(cell(2, Column::DisplayName), QStringLiteral("row1"));
    EXPECT_EQ(cell(2, Column::PingState), QStringLiteral("平均延时:12ms  丢包率:50%"));
    // Row2 is now at position 1, where row1's statistics were planted. Had they stayed with the
    // position, 12 ms would appear here.
    EXPECT_EQ(cell(1, Column::PingState), QStringLiteral("平均延时:0ms  丢包率:50%"));
}

} // namespace
