/*
 * Checks how the monitor tells a failure of its own network link from failures of the servers it
 * watches, using real kernel networking in a namespace. Each story function builds a veth link
 * with nftables redirection, drives a MonitorEngine one run at a time through TimerProc_Timer, and
 * writes a line of text per run. The story executes inside RunInNamespace and hands back a single
 * string, so the tests compare lines of text rather than engine state. A string starting with
 * "skip:" means the network could not be set up, and the test is then skipped.
 */
#include "engine/monitorengine.h"
#include "isolatednetwork.h"
#include "monitorrows.h"
#include "recordingrunresults.h"
#include "recordingscreen.h"
#include "scriptedserver.h"

#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace {

// Runs a command of the namespace's network set-up; false when it fails.
bool setUp(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started, or is still running after 10 seconds, makes
    // waitForFinished return false. The exit code means something only after a normal exit, so the
    // exit status is tested first.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// Binding to port 0 lets the system pick an unused port. The probe closes on return, so
// connections to that port are refused as long as nobody else takes it.
quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool link(const char *state)
{
    return setUp(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"),
                                        QStringLiteral("v0"), QString::fromLatin1(state)});
}

// The namespace's only link, v0 (10.77.0.1/24, a veth pair), leads to 50 servers on
// 10.77.0.10-59; nftables hands their traffic to one loopback server, so they answer
// while the link is up and the kernel has no route to them once it is down. A server on
// 127.0.0.1 keeps its path all along.
std::string ownLinkStory()
{
    // The conditions run in order and stop at the first failure: the pair must exist before it
    // gets an address, and both ends must be up before v0 has a carrier. The dnat rule names no
    // port, so a connection keeps the one it asked for; that is why the rows below use
    // server.port().
    if (!setUp(QStringLiteral("ip"),
               QStringLiteral("link add v0 type veth peer name v1").split(u' '))
        || !setUp(QStringLiteral("ip"), QStringLiteral("addr add 10.77.0.1/24 dev v0").split(u' '))
        || !setUp(QStringLiteral("ip"), QStringLiteral("link set v1 up").split(u' ')) || !link("up")
        || !setUp(QStringLiteral("nft"),
                  {QStringLiteral("add table ip t; add chain ip t o { type nat hook output "
                                  "priority -100; }; add rule ip t o ip daddr 10.77.0.0/24 "
                                  "dnat to 127.0.0.1")}))
        return "skip: no veth pair or nftables in the namespace";
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "pong");
    RecordingScreen screen;
    MonitorEngine engine(screen);
    RecordingRunResults results;
    engine.addRunResults(&results);
    // Never cleared between runs, so each story line repeats the events of the earlier ones.
    QStringList events;
    engine.Alarms().addListener([&](const AlarmEvent &e) {
        events << QStringLiteral("%1:%2").arg(int(e.kind)).arg(e.outcome.serverId);
    });
    engine.Settings().iTimerN = 0;
    engine.Settings().iTimeOut = 3000;
    engine.Settings().iReplyLim = 1;
    engine.Settings().iPingLim = 1;
    for (int host = 10; host < 60; ++host)
        AddMonitorRow(engine, QStringLiteral("10.77.0.%1").arg(host), server.port());
    const int loopback = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    // An hour is far longer than the story lasts, so runs start only where TimerProc_Timer is
    // called.
    engine.TaskTimer().setInterval(3600 * 1000); // only the test ticks
    engine.CmdStart();

    QStringList story;
    const auto run = [&](const char *label, bool linkUp) {
        // Emptied so that own= counts this run alone, while events= and balloons= keep adding up
        // over the story.
        results.outcomes.clear();
        engine.TimerProc_Timer();
        const bool graded = QTest::qWaitFor(
            [&] {
                // With the link up, all 50 linked servers and the loopback one must reply, hence
                // 51. With it down, only the loopback server can, and the other 50 must show up as
                // socket errors.
                const int wanted = linkUp ? 51 : 1;
                return engine.Table().iReplyCount >= wanted
                       && (linkUp || engine.Table().iSockErrCount >= 50);
            },
            10000);
        // Keeps the event loop turning a little longer, so that outcomes, events or balloons
        // arriving just after the counts are met still get into this line.
        QTest::qWait(50);
        const auto own = std::count_if(results.outcomes.begin(), results.outcomes.end(),
                                       [](const RowOutcome &o) { return o.ownOutage; });
        story << QStringLiteral("%1 graded=%2 own=%3 events=%4 balloons=%5")
                     .arg(QString::fromLatin1(label))
                     .arg(graded)
                     .arg(own)
                     .arg(events.join(u','))
                     .arg(screen.messages.size());
    };
    run("up", true);
    link("down");
    for (const char *label : {"down1", "down2", "down3"})
        run(label, false);
    link("up");
    run("back", true);
    story << engine.Table().CellText(loopback, Column::Status).value_or(QString());
    for (const auto &[text, title] : screen.messages)
        story << title + u'|' + text;
    engine.TaskTimer().stop();
    return story.join(u'\n').toStdString();
}

TEST(OwnLinkTest, TheLinkTakenDownIsOneNoticeAndItsReturnAnother)
{
    const IsolatedAnswer answer = RunInNamespace({}, ownLinkStory);
    if (!answer.skipReason.isEmpty())
        GTEST_SKIP() << answer.skipReason.toStdString();
    ASSERT_TRUE(answer.answer) << answer.failure.toStdString();
    // A set-up failure inside the namespace comes back as an ordinary answer, so it is told apart
    // by its prefix.
    if (answer.answer->rfind("skip:", 0) == 0)
        GTEST_SKIP() << *answer.answer;
    const QStringList story = QString::fromStdString(*answer.answer).split(u'\n');
    // Five run lines and the loopback status must be there before they are indexed; the balloons
    // follow them.
    ASSERT_GE(story.size(), 6) << *answer.answer;
    // Kinds: 3 link down, 4 link back (server 0: the monitor itself).
    EXPECT_EQ(story[0], QStringLiteral("up graded=1 own=0 events= balloons=0"));
    EXPECT_EQ(story[1], QStringLiteral("down1 graded=1 own=50 events=3:0 balloons=1"));
    // Still the single 3:0 from down1: a link that stays down is not announced again.
    EXPECT_EQ(story[3], QStringLiteral("down3 graded=1 own=50 events=3:0 balloons=1"));
    EXPECT_EQ(story[4], QStringLiteral("back graded=1 own=0 events=3:0,4:0 balloons=2"));
    EXPECT_EQ(story[5], QStringLiteral("已收到正确的回应包"))
        << "the loopback server kept answering";
    // 5 runs + 1 status + 2 balloons = 8.
    ASSERT_EQ(story.size(), 8) << *answer.answer;
    EXPECT_TRUE(story[6].startsWith(QStringLiteral("本机网络不可用|10.77.0.")));
    EXPECT_TRUE(story[6].contains(QStringLiteral("50台")));
    EXPECT_TRUE(story[7].startsWith(QStringLiteral("本机网络已恢复|")));
}

// With [ALARM] CHECK, an address beyond the machine's own link that stops answering
// takes the failing servers behind that link for the monitor's own outage, though the
// kernel still has a route: ten servers refuse for real all along, and alarm only once
// the check address answers again. A loopback server is judged as usual throughout.
std::string checkAddressStory()
{
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "pong");
    const quint16 refused = FreeLoopbackPort();
    if (!setUp(QStringLiteral("ip"),
               QStringLiteral("link add v0 type veth peer name v1").split(u' '))
        || !setUp(QStringLiteral("ip"), QStringLiteral("addr add 10.77.0.1/24 dev v0").split(u' '))
        || !setUp(QStringLiteral("ip"), QStringLiteral("link set v1 up").split(u' ')) || !link("up")
        || !setUp(QStringLiteral("nft"),
                  {QStringLiteral("add table ip t; add chain ip t o { type nat hook output "
                                  "priority -100; }; add rule ip t o ip daddr 10.77.0.0/24 "
                                  "tcp dport %1 dnat to 127.0.0.1")
                       .arg(refused)}))
        return "skip: no veth pair or nftables in the namespace";
    RecordingScreen screen;
    MonitorEngine engine(screen);
    AlarmSettings settings;
    settings.checkAddress = QStringLiteral("10.77.0.200");
    engine.Alarms().configure(settings);
    std::map<int, int> kinds; // events of this run by kind
    engine.Alarms().addListener([&](const AlarmEvent &e) { ++kinds[int(e.kind)]; });
    engine.Settings().iTimerN = 0;
    engine.Settings().iTimeOut = 3000;
    engine.Settings().iReplyLim = 2;
    engine.Settings().iPingLim = 0;
    for (int host = 10; host < 20; ++host)
        AddMonitorRow(engine, QStringLiteral("10.77.0.%1").arg(host), refused);
    AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    engine.TaskTimer().setInterval(3600 * 1000); // only the test ticks
    engine.CmdStart();
    QStringList story;
    for (int run = 1; run <= 5; ++run) {
        // Giving v0 this address makes it local to the namespace, so the kernel itself answers for
        // it.
        if (run == 4) // the check address answers from now on
            setUp(QStringLiteral("ip"),
                  QStringLiteral("addr add 10.77.0.200/32 dev v0").split(u' '));
        // Cleared each time, so the counts below belong to one run only.
        kinds.clear();
        engine.TimerProc_Timer();
        const bool graded =
            QTest::qWaitFor([&] { return engine.Table().iSockErrCount >= 10; }, 10000);
        QTest::qWait(50);
        // The fifth argument fills %5, right after the run number, and adds text only when the
        // wait timed out, which breaks the comparison in the test. A kind that did not occur reads
        // as 0 from the map, so one LinkDown in run 2 gives "run2 alarms=0 down=1 back=0".
        story << QStringLiteral("run%1%5 alarms=%2 down=%3 back=%4")
                     .arg(run)
                     .arg(kinds[int(AlarmEvent::Kind::Alarm)])
                     .arg(kinds[int(AlarmEvent::Kind::LinkDown)])
                     .arg(kinds[int(AlarmEvent::Kind::LinkBack)])
                     .arg(graded ? "" : " ungraded");
    }
    engine.TaskTimer().stop();
    return story.join(u'\n').toStdString();
}

TEST(OwnLinkTest, ACheckAddressThatStopsAnsweringHoldsTheAlarmsBehindIt)
{
    const IsolatedAnswer answer = RunInNamespace({}, checkAddressStory);
    if (!answer.skipReason.isEmpty())
        GTEST_SKIP() << answer.skipReason.toStdString();
    ASSERT_TRUE(answer.answer) << answer.failure.toStdString();
    if (answer.answer->rfind("skip:", 0) == 0)
        GTEST_SKIP() << *answer.answer;
    // The ten refusing servers stay silent through run 4, although the check address is back by
    // then. Run 5 reports the link's return once and raises their ten alarms; an eleventh would
    // mean the loopback server had been alarmed too.
    EXPECT_EQ(QString::fromStdString(*answer.answer),
              QStringLiteral("run1 alarms=0 down=0 back=0\n"
                             "run2 alarms=0 down=1 back=0\n"
                             "run3 alarms=0 down=0 back=0\n"
                             "run4 alarms=0 down=0 back=0\n"
                             "run5 alarms=10 down=0 back=1"));
}

} // namespace
