// Each probed row's outcome of a task run, as the run's listeners receive it, over real
// loopback servers that answer, answer wrongly, refuse and stay silent.

#include "engine/monitorengine.h"
#include "icmpsockets.h"
#include "monitorrows.h"
#include "recordingrunresults.h"
#include "recordingscreen.h"
#include "scriptedserver.h"
#include "table/timestamp.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Behaviour = ScriptedServer::Behaviour;

class RunResultsTest : public ::testing::Test
{
protected:
    RunResultsTest()
    {
        engine.Settings().iTimerN = 3;
        engine.Settings().iTimeOut = 50;
        engine.Settings().iReplyLim = 2;
        engine.Settings().iPingLim = 5;
        engine.addRunResults(&listener);
        engine.CmdStart();
    }
    ~RunResultsTest() override
    {
        engine.TaskTimer().stop();
        engine.removeRunResults(&listener);
    }

    void runTask()
    {
        engine.RunTaskAtNextTick();
        engine.TimerProc_Timer();
    }

    // Moves a row's pending attempt five seconds into the past, past any time-out.
    void ageAttempt(int row)
    {
        engine.Table().SetCellText(row, Column::ReplyTime,
                                   FormatStamp(QTime::currentTime().addSecs(-5)));
    }

    bool waitForOutcomes(size_t count)
    {
        return QTest::qWaitFor([&] { return listener.outcomes.size() >= count; }, 5000);
    }

    RecordingScreen screen;
    MonitorEngine engine{screen};
    RecordingRunResults listener;
};

TEST_F(RunResultsTest, EachRowIsReportedOncePerRunWithItsKind)
{
    ScriptedServer answering(Behaviour::Answer, "pong");
    ScriptedServer wrong(Behaviour::Answer, "nope");
    ScriptedServer silent(Behaviour::Silent);
    const QString loopback = QStringLiteral("127.0.0.1");
    AddMonitorRow(engine, loopback, answering.port());
    AddMonitorRow(engine, loopback, wrong.port());
    const int refusing = AddMonitorRow(engine, loopback, RefusedPort());
    const int quiet = AddMonitorRow(engine, loopback, silent.port());

    runTask();
    ASSERT_TRUE(waitForOutcomes(3));
    ASSERT_EQ(listener.starts.size(), 1u);
    EXPECT_EQ(listener.startRows[0], 4);
    ASSERT_EQ(listener.finishes.size(), 1u);
    const QDateTime firstRun = listener.starts[0];

    // The silent row's attempt and the refused row's stamp outlast the time-out.
    ageAttempt(quiet);
    ageAttempt(refusing);
    runTask();
    ASSERT_TRUE(waitForOutcomes(7));
    ASSERT_EQ(listener.starts.size(), 2u);
    const QDateTime secondRun = listener.starts[1];

    struct Expected
    {
        int serverId;
        std::vector<std::pair<QDateTime, SocketOutcome>> runs;
    };
    const Expected expected[] = {
        {1, {{firstRun, SocketOutcome::Ok}, {secondRun, SocketOutcome::Ok}}},
        {2, {{firstRun, SocketOutcome::WrongReply}, {secondRun, SocketOutcome::WrongReply}}},
        {3, {{firstRun, SocketOutcome::Error}, {secondRun, SocketOutcome::NotProbed}}},
        // Recorded as timed out by the second run, which skips the row.
        {4, {{firstRun, SocketOutcome::Timeout}}},
    };
    const bool echoes = icmpSocketsAllowed();
    for (const Expected &e : expected) {
        const auto got = listener.of(e.serverId);
        ASSERT_EQ(got.size(), e.runs.size()) << "server " << e.serverId;
        for (size_t k = 0; k < got.size(); ++k) {
            const RowOutcome &o = got[k];
            SCOPED_TRACE(testing::Message() << "server " << e.serverId << " outcome " << k);
            EXPECT_EQ(o.runStart, e.runs[k].first);
            EXPECT_EQ(o.socket, e.runs[k].second);
            EXPECT_EQ(o.name, QStringLiteral("row%1").arg(e.serverId));
            EXPECT_EQ(o.address, loopback);
            EXPECT_GE(o.time, o.runStart);
            const bool measured =
                o.socket == SocketOutcome::Ok || o.socket == SocketOutcome::WrongReply;
            EXPECT_EQ(o.socketMs.has_value(), measured);
            const bool pinged = o.socket != SocketOutcome::NotProbed;
            EXPECT_EQ(o.pingSent, pinged);
            if (echoes) {
                EXPECT_EQ(o.pingMs.has_value(), pinged);
                // One echo per run, its round trip to the microsecond: a loopback echo
                // takes some microseconds, far less than the millisecond shown.
                EXPECT_EQ(o.echoesSent, pinged ? 1 : 0);
                EXPECT_EQ(o.echoesReceived, pinged ? 1 : 0);
                ASSERT_EQ(o.echoRoundTripsUs.size(), pinged ? 1 : 0);
                if (pinged) {
                    EXPECT_GT(o.echoRoundTripsUs[0], 0);
                    EXPECT_EQ(*o.pingMs, double(o.echoRoundTripsUs[0] / 1000));
                }
            }
        }
    }
    const auto wrongOnes = listener.of(2);
    EXPECT_EQ(wrongOnes[0].socketText, QStringLiteral("nope"));
    EXPECT_EQ(wrongOnes[0].replyErrCount, 1);
    EXPECT_FALSE(wrongOnes[0].socketAlarm);
    EXPECT_EQ(wrongOnes[1].replyErrCount, 2);
    EXPECT_TRUE(wrongOnes[1].socketAlarm);
    EXPECT_FALSE(listener.of(3)[0].socketText.isEmpty());
    EXPECT_EQ(listener.of(1)[0].port, answering.port());
}

// A run shorter than the time-out lets an attempt go on: that run reports the row's echo
// alone, and the attempt's outcome comes with the run that made it once it has timed out.
TEST_F(RunResultsTest, AttemptGoingOnAcrossRunsIsReportedWithTheRunThatMadeIt)
{
    engine.Settings().iTimeOut = 30000; // the next run comes before the time-out
    ScriptedServer silent(Behaviour::Silent);
    const int row = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), silent.port());

    runTask();
    EXPECT_TRUE(listener.outcomes.empty()); // the echo alone finishes no outcome
    runTask();
    ASSERT_EQ(listener.outcomes.size(), 1u);
    EXPECT_EQ(listener.outcomes[0].socket, SocketOutcome::NotProbed);
    EXPECT_EQ(listener.outcomes[0].runStart, listener.starts[1]);
    EXPECT_TRUE(listener.outcomes[0].pingSent);
    if (icmpSocketsAllowed()) {
        EXPECT_TRUE(listener.outcomes[0].pingMs.has_value());
    }

    engine.Settings().iTimeOut = 50;
    ageAttempt(row);
    runTask(); // records the time-out and skips the row
    ASSERT_EQ(listener.outcomes.size(), 2u);
    EXPECT_EQ(listener.outcomes[1].socket, SocketOutcome::Timeout);
    EXPECT_EQ(listener.outcomes[1].runStart, listener.starts[0]);
    EXPECT_EQ(listener.outcomes[1].replyErrCount, 1);
}

// A reply's handler lets events run before it grades the reply, and the task timer's tick
// may start the next run then: the reply still belongs to the run whose attempt it
// answers, and the next run's attempt gets its own outcome.
TEST_F(RunResultsTest, ReplyGradedWhileTheNextRunStartsBelongsToItsOwnRun)
{
    engine.Settings().iTimeOut = 30000;
    ScriptedServer server(Behaviour::AnswerWhenTold, "pong");
    AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    bool nextRunStarted = false;
    screen.onPanelText = [&](int panel) {
        // The reply panel changes as the handler counts the reply, just before events run.
        if (panel == 2 && !nextRunStarted && !engine.TaskRunInProgress()
            && listener.starts.size() == 1) {
            nextRunStarted = true;
            QTimer::singleShot(0, &engine, [this] { runTask(); });
        }
    };

    runTask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.waiting() == 1; }, 5000));
    server.answerWaiting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.starts.size() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.waiting() == 1; }, 5000));
    server.answerWaiting();
    ASSERT_TRUE(waitForOutcomes(2));
    ASSERT_EQ(listener.outcomes.size(), 2u);
    for (size_t run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(listener.outcomes[run].socket, SocketOutcome::Ok);
        EXPECT_EQ(listener.outcomes[run].runStart, listener.starts[run]);
        EXPECT_TRUE(listener.outcomes[run].socketMs.has_value());
    }
}

TEST_F(RunResultsTest, RowRemovedBeforeItsOutcomeIsNeverReported)
{
    ScriptedServer silent(Behaviour::Silent);
    const int row = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), silent.port());
    runTask();
    ASSERT_TRUE(engine.Table().RemoveRow(row));
    runTask();
    EXPECT_TRUE(listener.outcomes.empty());
    EXPECT_EQ(listener.finishes.size(), 2u);
}

TEST_F(RunResultsTest, RemovedListenerHearsNothing)
{
    ScriptedServer answering(Behaviour::Answer, "pong");
    AddMonitorRow(engine, QStringLiteral("127.0.0.1"), answering.port());
    RecordingRunResults other;
    engine.addRunResults(&other);
    engine.removeRunResults(&listener);
    runTask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.outcomes.empty(); }, 5000));
    EXPECT_TRUE(listener.outcomes.empty());
    EXPECT_TRUE(listener.starts.empty());
}

} // namespace
