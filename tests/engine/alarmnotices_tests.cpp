/*
 * Drives whole monitoring runs through the engine and compares two outputs: the events a policy
 * listener receives and the messages the recording screen keeps. Each run points the fixture's
 * single row at a refusing or an answering port, fires one tick by hand and waits for the row's
 * status text. Since the row stays the same, its failure count and alarm state carry over from run
 * to run.
 */
#include "engine/monitorengine.h"
#include "monitorrows.h"
#include "programfolder.h"
#include "recordingscreen.h"
#include "scriptedserver.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The engine over real loopback servers, its ticks driven by the test: what reaches the
// screen's balloon and the policy's listeners as a server fails, is muted, flaps.
class AlarmNoticesTest : public ::testing::Test
{
protected:
    AlarmNoticesTest()
    {
        // Listening on port 0 lets the system pick a free port; once the listener is closed,
        // connects to that port are refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        refusedPort = closed.serverPort();
        closed.close();
        engine.Settings().iTimerN = 0;
        engine.Settings().iTimeOut = 3000;
        engine.Settings().iReplyLim = 1;
        engine.Settings().iPingLim = 0;
        engine.TaskTimer().setInterval(3600 * 1000); // only the test ticks
        engine.Alarms().addListener([this](const AlarmEvent &e) {
            events << QString::fromLatin1(e.kind == AlarmEvent::Kind::Alarm      ? "alarm"
                                          : e.kind == AlarmEvent::Kind::Recovery ? "recovery"
                                                                                 : "other");
        });
        row = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), refusedPort);
        engine.CmdStart();
    }
    ~AlarmNoticesTest() override { engine.TaskTimer().stop(); }

    // One run with the row on the refused port (fails) or the answering server.
    void run(bool fails)
    {
        engine.Table().SetCellText(row, Column::Port,
                                   QString::number(fails ? refusedPort : server.port()));
        engine.TimerProc_Timer();
        const QString wanted = fails ? QStringLiteral("SOCKET错误:Connection refused")
                                     : QStringLiteral("已收到正确的回应包");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return engine.Table().CellText(row, Column::Status) == wanted; }, 5000));
        QTest::qWait(20); // the echo's outcome
    }
    int serverId() { return engine.Table().CellText(row, Column::ID)->toInt(); }

    // Members are built in this order and destroyed in reverse, so the folder and the screen exist
    // before the engine and outlast it.
    ProgramFolder folder; // mutes are saved in its settings file
    ScriptedServer server{ScriptedServer::Behaviour::Answer, "pong"};
    quint16 refusedPort = 0;
    RecordingScreen screen;
    MonitorEngine engine{screen};
    QStringList events;
    int row = 0;
};

TEST_F(AlarmNoticesTest, AMutedServerFailingTenRunsRaisesNothingUntilUnmuted)
{
    // An invalid QDateTime sets no end, so the mute holds until unmute is called.
    engine.Alarms().mute(serverId(), QDateTime());
    for (int k = 0; k < 10; ++k)
        run(true);
    EXPECT_TRUE(screen.messages.empty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(engine.Table().CellText(row, Column::ReplyErr), QStringLiteral("10"))
        << "counts go on while muted";

    engine.Alarms().unmute(serverId());
    // The second failing run shows that the alarm is raised once per outage, not once per run.
    run(true);
    run(true);
    EXPECT_EQ(events, QStringList{"alarm"});
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].first,
              QStringLiteral("IP:127.0.0.1\r\n状态:SOCKET错误:Connection refused"));
    EXPECT_EQ(screen.messages[0].second, QStringLiteral("注意:服务器测试返回异常"));
}

TEST_F(AlarmNoticesTest, AFlappingServerWithRecoverThreeGivesOneAlarmAndOneRecovery)
{
    AlarmSettings settings;
    settings.recoverAfter = 3;
    engine.Alarms().configure(settings);
    // Each failure restarts the row of successes. The last flap ends with one success, and the two
    // runs after the loop make it three, which brings the recovery.
    for (int k = 0; k < 4; ++k) {
        run(true);
        run(false);
    }
    run(false);
    run(false);
    EXPECT_EQ(events, (QStringList{"alarm", "recovery"}));
    EXPECT_EQ(screen.messages.size(), 1u) << "one balloon, not one per flap";
}

} // namespace
