#include "engine/alarmpolicy.h"
#include "manualclock.h"
#include "programfolder.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// How a row's echo went in one outcome.
enum class Echo { Answered, Lost, NotSent };

// One outcome of server `id`: its socket probe, the list's alarm flags after it, its echo.
RowOutcome outcome(int id, SocketOutcome socket, bool socketAlarm, Echo echo, bool pingAlarm)
{
    RowOutcome o;
    o.serverId = id;
    o.address = QStringLiteral("10.0.0.%1").arg(id);
    o.socket = socket;
    o.socketAlarm = socketAlarm;
    o.pingAlarm = pingAlarm;
    if (socket != SocketOutcome::Ok && socket != SocketOutcome::NotProbed)
        o.socketText = QStringLiteral("Connection refused"); // as the socket reports it
    if (echo == Echo::Answered) {
        o.pingMs = 1.0;
    } else {
        o.pingStatus = echo == Echo::Lost ? 11010 : 11050;
        o.pingStatusText = QStringLiteral("request timed out");
        o.pingSent = echo == Echo::Lost;
    }
    return o;
}

// The socket fails (the flag says whether its count has reached the threshold); the echo
// is answered.
RowOutcome socketFails(int id, bool alarm)
{
    return outcome(id, SocketOutcome::Error, alarm, Echo::Answered, false);
}

RowOutcome allWell(int id)
{
    return outcome(id, SocketOutcome::Ok, false, Echo::Answered, false);
}

// The echo goes unanswered (or is not sent at all); the socket gets its reply.
RowOutcome echoFails(int id, bool alarm, Echo echo = Echo::Lost)
{
    return outcome(id, SocketOutcome::Ok, false, echo, alarm);
}

// Events as "id kind probe" texts.
std::string describe(const AlarmEvent &e)
{
    static const char *const kinds[] = {"alarm", "recovery", "reminder", "link_down", "link_back"};
    return std::to_string(e.outcome.serverId) + ' ' + kinds[int(e.kind)] + ' '
           + (e.probe == AlarmEvent::Probe::Socket ? "socket" : "ping");
}

// A policy on a manual clock in a temporary program folder (mutes are saved there), with
// the events and balloons it gives.
struct PolicyRig
{
    ProgramFolder folder;
    ManualClock clock;
    AlarmPolicy policy{clock};
    std::vector<std::string> events;
    std::vector<std::pair<QString, QString>> balloons;

    explicit PolicyRig(AlarmSettings settings = {})
    {
        policy.configure(settings);
        policy.addListener([this](const AlarmEvent &e) { events.push_back(describe(e)); });
        policy.setBalloon([this](const QString &text, const QString &title) {
            balloons.emplace_back(text, title);
        });
    }
    // One run holding these outcomes, a minute after the last.
    void run(std::vector<RowOutcome> outcomes, std::unordered_map<int, QString> noRoute = {})
    {
        clock.advanceMs(60'000);
        policy.runStarted(std::move(noRoute));
        for (RowOutcome &o : outcomes) {
            o.time = clock.now();
            policy.rowOutcome(o);
        }
        policy.runFinished();
    }
};

std::vector<std::string> eventsOf(const std::vector<RowOutcome> &outcomes,
                                  AlarmSettings settings = {})
{
    PolicyRig rig(settings);
    for (const RowOutcome &o : outcomes)
        rig.run({o});
    return rig.events;
}

struct SequenceCase
{
    const char *what;
    std::vector<RowOutcome> outcomes;
    std::vector<std::string> events;
};

// Only a success ends an alarm, and a server that has not succeeded since its alarm
// raises no second one: one alarm and one recovery per outage.
TEST(AlarmPolicyTest, OneAlarmAndOneRecoveryPerOutage)
{
    const SequenceCase cases[] = {
        {"an outage, a success, a second outage",
         {socketFails(1, false), socketFails(1, true), socketFails(1, true), allWell(1), allWell(1),
          socketFails(1, true)},
         {"1 alarm socket", "1 recovery socket", "1 alarm socket"}},
        {"the list reloaded while the server fails: counts restart at 0 and reach the "
         "threshold again",
         {socketFails(1, true), socketFails(1, false), socketFails(1, false), socketFails(1, true),
          socketFails(1, true), allWell(1)},
         {"1 alarm socket", "1 recovery socket"}},
        {"the threshold raised while the server fails",
         {socketFails(1, true), socketFails(1, false), socketFails(1, false), allWell(1)},
         {"1 alarm socket", "1 recovery socket"}},
        {"a row skipped after a reload is no success",
         {socketFails(1, true), outcome(1, SocketOutcome::NotProbed, false, Echo::NotSent, false),
          allWell(1)},
         {"1 alarm socket", "1 recovery socket"}},
        {"the echo's count restarted while echoes are still lost",
         {echoFails(2, true), echoFails(2, false), echoFails(2, true), allWell(2)},
         {"2 alarm ping", "2 recovery ping"}},
        {"pings turned off (no echo sent) during a ping alarm, then a reload",
         {echoFails(2, true), echoFails(2, true, Echo::NotSent), echoFails(2, false, Echo::NotSent),
          allWell(2)},
         {"2 alarm ping", "2 recovery ping"}},
        {"pings off from the start",
         {echoFails(2, false, Echo::NotSent), echoFails(2, false, Echo::NotSent)},
         {}},
    };
    for (const SequenceCase &c : cases)
        EXPECT_EQ(eventsOf(c.outcomes), c.events) << c.what;
}

TEST(AlarmPolicyTest, ServersAndProbesAreTrackedApart)
{
    EXPECT_EQ(
        eventsOf({socketFails(1, true), echoFails(2, true),
                  outcome(1, SocketOutcome::Error, true, Echo::Lost, true), allWell(2),
                  allWell(1)}),
        (std::vector<std::string>{"1 alarm socket", "2 alarm ping", "1 alarm ping",
                                  "2 recovery ping", "1 recovery socket", "1 recovery ping"}));
}

// A refused connect is counted twice: as an error in its run, and as a time-out in the
// next, which skips the row. When that time-out brings the count to the threshold, the
// balloon shows then, so the alarm goes out with it, not one run later.
TEST(AlarmPolicyTest, AThresholdReachedByTheSkippedRunsTimeOutRaisesTheAlarmThen)
{
    RowOutcome timedOutSince = outcome(1, SocketOutcome::NotProbed, true, Echo::NotSent, false);
    timedOutSince.socketText = QStringLiteral("SOCKET超时:1000ms");
    PolicyRig rig;
    rig.run({socketFails(1, false)});
    rig.run({timedOutSince});
    EXPECT_EQ(rig.events, (std::vector<std::string>{"1 alarm socket"}));
    rig.run({socketFails(1, true)});
    rig.run({allWell(1)});
    EXPECT_EQ(rig.events, (std::vector<std::string>{"1 alarm socket", "1 recovery socket"}));
    // A row whose attempt of an earlier run goes on says nothing either way.
    const RowOutcome underWay = outcome(2, SocketOutcome::NotProbed, true, Echo::NotSent, false);
    EXPECT_EQ(eventsOf({underWay}), std::vector<std::string>{});
}

// A server alternating down and up every run, with RECOVER=3: one alarm, and the
// recovery only after three correct replies in a row; no balloon for the flaps.
TEST(AlarmPolicyTest, ARecoveryWaitsForEnoughCorrectRepliesInARow)
{
    AlarmSettings settings;
    settings.recoverAfter = 3;
    PolicyRig rig(settings);
    std::vector<bool> balloonAllowed;
    for (const char step : std::string("fsfsfsfsss")) {
        if (step == 'f')
            balloonAllowed.push_back(rig.policy.mayAlarm(1, AlarmEvent::Probe::Socket));
        rig.run({step == 'f' ? socketFails(1, true) : allWell(1)});
    }
    EXPECT_EQ(rig.events, (std::vector<std::string>{"1 alarm socket", "1 recovery socket"}));
    EXPECT_EQ(balloonAllowed, (std::vector<bool>{true, false, false, false}));
    rig.run({socketFails(1, true)});
    EXPECT_EQ(rig.events.back(), "1 alarm socket") << "a new outage after the recovery";
    EXPECT_EQ(eventsOf({socketFails(1, true), allWell(1)}),
              (std::vector<std::string>{"1 alarm socket", "1 recovery socket"}))
        << "RECOVER=1 by default";
}

// Muted, the server raises nothing while it fails; when the mute ends while it still
// fails, one alarm goes out with its balloon. Mutes survive a new policy (a restart).
TEST(AlarmPolicyTest, AMuteHoldsNoticesBackAndItsEndSendsOneAlarm)
{
    PolicyRig rig;
    rig.policy.mute(7, QDateTime()); // until unmuted
    rig.policy.mute(8, rig.clock.now().addSecs(3600));
    for (int run = 0; run < 10; ++run) {
        EXPECT_FALSE(rig.policy.mayAlarm(7, AlarmEvent::Probe::Socket));
        rig.run({socketFails(7, true), socketFails(8, true), allWell(9)});
    }
    EXPECT_TRUE(rig.events.empty());
    EXPECT_TRUE(rig.balloons.empty());
    EXPECT_TRUE(rig.policy.isQuiet(7));

    {
        AlarmPolicy restarted(rig.clock);
        restarted.mutes().load();
        EXPECT_TRUE(restarted.isQuiet(7));
        EXPECT_TRUE(restarted.isQuiet(8));
        EXPECT_FALSE(restarted.isQuiet(9));
    }

    rig.policy.unmute(7);
    rig.run({socketFails(7, true), socketFails(8, true)});
    rig.run({socketFails(7, true)});
    EXPECT_EQ(rig.events, (std::vector<std::string>{"7 alarm socket"}));
    ASSERT_EQ(rig.balloons.size(), 1u);
    EXPECT_EQ(rig.balloons[0].second, QStringLiteral("注意:服务器测试返回异常"));
    EXPECT_EQ(rig.balloons[0].first,
              QStringLiteral("IP:10.0.0.7\r\n状态:SOCKET错误:Connection refused"));

    rig.clock.advanceMs(3600'000); // server 8's hour is over
    rig.run({socketFails(8, true)});
    EXPECT_EQ(rig.events.back(), "8 alarm socket");

    rig.policy.mute(AlarmMutes::AllServers, QDateTime());
    EXPECT_TRUE(rig.policy.isQuiet(123));
    rig.policy.unmute(AlarmMutes::AllServers);
    EXPECT_FALSE(rig.policy.isQuiet(123));
}

TEST(AlarmPolicyTest, AMaintenanceWindowActsLikeAMuteForItsServers)
{
    ManualClock probe;
    const QTime local = probe.now().addSecs(60).toLocalTime().time();
    const QTime end = local.addSecs(30 * 60);
    const auto window = MaintenanceWindow::parse(
        QStringLiteral("daily %1-%2 5,6").arg(local.toString(u"HH:mm"), end.toString(u"HH:mm")));
    ASSERT_TRUE(window);
    AlarmSettings settings;
    settings.maintenance << *window;
    PolicyRig rig(settings);
    rig.run({socketFails(5, true), socketFails(6, true), socketFails(4, true)});
    EXPECT_EQ(rig.events, (std::vector<std::string>{"4 alarm socket"}));
    rig.clock.advanceMs(40 * 60'000);
    rig.run({socketFails(5, true), allWell(6)});
    EXPECT_EQ(rig.events, (std::vector<std::string>{"4 alarm socket", "5 alarm socket"}))
        << "the window is over; 6 recovered unnoticed inside it";
}

TEST(AlarmPolicyTest, WindowsReadAsWritten)
{
    struct Case
    {
        const char *text;
        bool valid;
        const char *when; // local "yyyy-MM-dd HH:mm" (2027-01-04 is a Monday)
        int server;
        bool covered;
    };
    const Case cases[] = {
        {"daily 02:00-03:00", true, "2027-01-06 02:30", 1, true},
        {"daily 02:00-03:00", true, "2027-01-06 03:00", 1, false},
        {"mon 22:00-02:00", true, "2027-01-05 01:59", 1, true},  // Tuesday morning
        {"mon 22:00-02:00", true, "2027-01-04 01:00", 1, false}, // Monday morning
        {"sat,sun 00:00-23:59 3", true, "2027-01-09 12:00", 3, true},
        {"sat,sun 00:00-23:59 3", true, "2027-01-09 12:00", 4, false},
        {"daily 24:00-01:00", false, "", 0, false},
        {"someday 01:00-02:00", false, "", 0, false},
        {"daily 01:00-01:00", false, "", 0, false},
        {"daily 1:00-2:00", false, "", 0, false},
    };
    for (const Case &c : cases) {
        const auto window = MaintenanceWindow::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(window.has_value(), c.valid) << c.text;
        if (!window)
            continue;
        const QDateTime when =
            QDateTime::fromString(QString::fromLatin1(c.when), u"yyyy-MM-dd HH:mm");
        EXPECT_EQ(window->covers(when, c.server), c.covered) << c.text << " at " << c.when;
    }
}

// With REMIND=5, a server still failing is recalled every five minutes, with how long it
// has been down; all still failing servers share one balloon.
TEST(AlarmPolicyTest, RemindersRecallOutagesThatLast)
{
    AlarmSettings settings;
    settings.remindMinutes = 5;
    PolicyRig rig(settings);
    std::vector<qint64> downFor;
    rig.policy.addListener([&](const AlarmEvent &e) {
        if (e.kind == AlarmEvent::Kind::Reminder)
            downFor.push_back(e.downForMs / 60'000);
    });
    for (int minute = 1; minute <= 11; ++minute)
        rig.run({socketFails(1, true), socketFails(2, true)}); // a run a minute
    EXPECT_EQ(rig.events, (std::vector<std::string>{"1 alarm socket", "2 alarm socket",
                                                    "1 reminder socket", "2 reminder socket",
                                                    "1 reminder socket", "2 reminder socket"}));
    EXPECT_EQ(downFor, (std::vector<qint64>{5, 5, 10, 10}));
    ASSERT_EQ(rig.balloons.size(), 2u) << "one balloon per round of reminders";
    EXPECT_EQ(rig.balloons[0].second, QStringLiteral("注意:服务器仍然异常"));
    EXPECT_EQ(rig.balloons[0].first.count(QStringLiteral("已异常5分钟")), 2);
    rig.run({allWell(1), allWell(2)});
    EXPECT_EQ(rig.events.back(), "2 recovery socket");
}

// The monitor's own network lost for three runs: one notice and one event for it, no
// alarm of the servers behind it, outcomes marked as its own outage; one notice when it
// is back. A server whose path stays up alarms as usual meanwhile.
TEST(AlarmPolicyTest, TheOwnLinkDownIsOneNoticeNotOnePerServer)
{
    PolicyRig rig;
    std::vector<bool> marks;
    rig.policy.addListener([&](const AlarmEvent &e) {
        if (e.kind == AlarmEvent::Kind::Alarm)
            marks.push_back(e.outcome.ownOutage);
    });
    for (int run = 0; run < 3; ++run) {
        std::vector<RowOutcome> outcomes;
        std::unordered_map<int, QString> noRoute;
        for (int id = 1; id <= 50; ++id) {
            outcomes.push_back(socketFails(id, true));
            noRoute.emplace(id, QStringLiteral("10.77.0.%1:Network is unreachable").arg(id));
        }
        outcomes.push_back(socketFails(99, run == 2)); // a loopback server fails for real
        rig.run(outcomes, noRoute);
        EXPECT_FALSE(rig.policy.mayAlarm(1, AlarmEvent::Probe::Socket));
    }
    EXPECT_EQ(rig.events, (std::vector<std::string>{"0 link_down socket", "99 alarm socket"}));
    ASSERT_EQ(rig.balloons.size(), 1u);
    EXPECT_EQ(rig.balloons[0].second, QStringLiteral("本机网络不可用"));
    EXPECT_TRUE(rig.balloons[0].first.contains(QStringLiteral("Network is unreachable")));
    EXPECT_TRUE(rig.balloons[0].first.contains(QStringLiteral("50台")));

    RowOutcome marked = socketFails(3, true);
    rig.policy.runStarted({{3, QStringLiteral("no route")}});
    rig.policy.rowOutcome(marked);
    EXPECT_TRUE(marked.ownOutage);
    rig.policy.runFinished();

    // Back: the servers answer again, except 4, which now alarms for itself.
    std::vector<RowOutcome> back;
    for (int id = 1; id <= 50; ++id)
        back.push_back(id == 4 ? socketFails(4, true) : allWell(id));
    rig.run(back);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"0 link_down socket", "99 alarm socket",
                                                    "4 alarm socket", "0 link_back socket"}));
    EXPECT_EQ(rig.balloons.size(), 3u); // server 4's alarm, the link's return
    EXPECT_EQ(rig.balloons.back().second, QStringLiteral("本机网络已恢复"));
    EXPECT_EQ(marks, (std::vector<bool>{false, false}));
}

// In English the balloon reads in English while the event, which reaches the webhook and
// Alertmanager, keeps the stored Chinese reason.
TEST(AlarmPolicyTest, BalloonsAreShownInTheLanguageEventsKeepTheStoredReason)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/qorvinmon_en.qm")));
    QCoreApplication::installTranslator(&english);
    PolicyRig rig;
    QStringList reasons;
    rig.policy.addListener([&](const AlarmEvent &e) { reasons << e.reason; });
    rig.run({socketFails(1, true)}, {{1, QStringLiteral("10.0.0.1:系统网络信息报告网络已断开")}});
    rig.run({allWell(1)});
    QCoreApplication::removeTranslator(&english);

    EXPECT_EQ(reasons.value(0),
              QStringLiteral("10.0.0.1:系统网络信息报告网络已断开（1台服务器无法到达）"));
    ASSERT_EQ(rig.balloons.size(), 2u);
    EXPECT_EQ(rig.balloons[0],
              std::pair(QStringLiteral(
                            "10.0.0.1:The system reports the network as disconnected (1 servers "
                            "cannot be reached)"),
                        QStringLiteral("This machine's network is down")));
    EXPECT_EQ(rig.balloons[1].second, QStringLiteral("This machine's network is back"));
    EXPECT_EQ(AlarmPolicy::ShownBalloonText(QStringLiteral("10.0.0.2"),
                                            QStringLiteral("SOCKET错误:Connection refused")),
              QStringLiteral("IP:10.0.0.2\r\n状态:SOCKET错误:Connection refused"))
        << "without the translation the stored texts show as they are";
}

} // namespace
