// The metrics text of run results, checked line by line and by Prometheus's own checker.

#include "metricsruns.h"
#include "service/metricsrenderer.h"
#include "service/metricsstate.h"

#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the outcome of one probed server. The port follows from the id, so server 1 is expected
// with port 8001 in its labels. Without a ping time the echo counts as sent and lost, with status
// 11010.
RowOutcome probed(int id, const QString &name, SocketOutcome socket, std::optional<double> pingMs)
{
    RowOutcome o;
    o.serverId = id;
    o.name = name;
    o.address = QStringLiteral("127.0.0.1");
    o.port = 8000 + id;
    o.time = QDateTime::currentDateTime();
    o.socket = socket;
    // Only an answered socket has a time. These 12 ms come out as 0.012 in the seconds metric, and
    // other outcomes leave the sample out.
    if (socket == SocketOutcome::Ok)
        o.socketMs = 12;
    o.pingMs = pingMs;
    if (!pingMs) {
        o.pingStatus = 11010;
        o.pingStatusText = QStringLiteral("request timed out");
    }
    return o;
}

class MetricsStateTest : public ::testing::Test
{
protected:
    void run(const std::vector<RowOutcome> &outcomes) { RunOutcomes(state, outcomes); }
    MetricsState state;
};

TEST_F(MetricsStateTest, ServesEachProbedServersLastOutcome)
{
    run({probed(1, QStringLiteral("web"), SocketOutcome::Ok, 0.25),
         probed(2, QStringLiteral("db"), SocketOutcome::Error, std::nullopt)});
    run({probed(1, QStringLiteral("web"), SocketOutcome::Ok, 0.5),
         probed(2, QStringLiteral("db"), SocketOutcome::WrongReply, 1.0)});
    const QByteArray text = state.render();
    const QString web = QStringLiteral(R"({id="1",name="web",address="127.0.0.1",port="8001"})");
    const QString db = QStringLiteral(R"({id="2",name="db",address="127.0.0.1",port="8002"})");
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_socket_up")),
              QStringList({"qorvinmon_socket_up" + web + " 1", "qorvinmon_socket_up" + db + " 0"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_socket_seconds")),
              QStringList({"qorvinmon_socket_seconds" + web + " 0.012"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_rtt_seconds")),
              QStringList({"qorvinmon_ping_rtt_seconds" + web + " 5e-04",
                           "qorvinmon_ping_rtt_seconds" + db + " 0.001"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_loss_ratio")),
              QStringList({"qorvinmon_ping_loss_ratio" + web + " 0",
                           "qorvinmon_ping_loss_ratio" + db + " 0.5"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_runs_total")),
              QStringList({"qorvinmon_runs_total 2"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_servers")),
              QStringList({"qorvinmon_servers 2"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_build_info")).size(), 1);
}

TEST_F(MetricsStateTest, ANeverProbedServerHasNoSample)
{
    EXPECT_TRUE(MetricSamples(state.render(), QStringLiteral("qorvinmon_socket_up")).isEmpty());
    EXPECT_EQ(MetricSamples(state.render(), QStringLiteral("qorvinmon_runs_total")),
              QStringList({"qorvinmon_runs_total 0"}));
    RowOutcome unprobed = probed(3, QStringLiteral("new"), SocketOutcome::NotProbed, std::nullopt);
    unprobed.pingStatus = 0;
    unprobed.pingStatusText.clear();
    run({unprobed});
    EXPECT_TRUE(MetricSamples(state.render(), QStringLiteral("qorvinmon_socket_up")).isEmpty());
    EXPECT_TRUE(MetricSamples(state.render(), QStringLiteral("qorvinmon_ping_up")).isEmpty());
}

// The system refuses ICMP sockets: the echo fails at once and is not sent.
RowOutcome pingsOff(int id, const QString &name)
{
    RowOutcome o = probed(id, name, SocketOutcome::Ok, std::nullopt);
    o.pingStatus = 11050;
    o.pingStatusText = QStringLiteral("general failure");
    // This flag separates an echo that never left from one that got no answer; both come without a
    // ping time.
    o.pingSent = false;
    return o;
}

TEST_F(MetricsStateTest, AnEchoNotSentIsNeitherUpNorLost)
{
    // Server 1 never had pings; server 2 was answered, then pings went off.
    run({pingsOff(1, QStringLiteral("off")),
         probed(2, QStringLiteral("was"), SocketOutcome::Ok, 2.0)});
    run({pingsOff(1, QStringLiteral("off")), pingsOff(2, QStringLiteral("was"))});
    run({pingsOff(1, QStringLiteral("off")), pingsOff(2, QStringLiteral("was"))});
    const QByteArray text = state.render();
    const QString was = QStringLiteral(R"({id="2",name="was",address="127.0.0.1",port="8002"})");
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_up")),
              QStringList({"qorvinmon_ping_up" + was + " 1"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_rtt_seconds")),
              QStringList({"qorvinmon_ping_rtt_seconds" + was + " 0.002"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_loss_ratio")),
              QStringList({"qorvinmon_ping_loss_ratio" + was + " 0"}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_socket_up")).size(), 2);
}

TEST_F(MetricsStateTest, ServersLeftOutOfRecentRunsAreDropped)
{
    run({probed(1, QStringLiteral("gone"), SocketOutcome::Ok, 1.0)});
    for (int i = 0; i < MetricsState::RunsKeptWithoutOutcome; ++i)
        run({});
    EXPECT_EQ(MetricSamples(state.render(), QStringLiteral("qorvinmon_socket_up")).size(), 1);
    run({});
    EXPECT_TRUE(MetricSamples(state.render(), QStringLiteral("qorvinmon_socket_up")).isEmpty());
}

TEST_F(MetricsStateTest, CountsEveryProbeByResultFromZeroOn)
{
    RowOutcome skipped = probed(1, QStringLiteral("web"), SocketOutcome::NotProbed, std::nullopt);
    skipped.pingStatus = 0;
    skipped.pingSent = false;
    run({probed(1, QStringLiteral("web"), SocketOutcome::Ok, 0.5)});
    run({probed(1, QStringLiteral("web"), SocketOutcome::Timeout, std::nullopt)});
    run({skipped});
    run({probed(1, QStringLiteral("web"), SocketOutcome::Ok, 0.5)});
    const QString web = QStringLiteral(R"(id="1",name="web",address="127.0.0.1",port="8001")");
    const auto line = [&](const char *probe, const char *result, int value) {
        return QStringLiteral("qorvinmon_probes_total{%1,probe=\"%2\",result=\"%3\"} %4")
            .arg(web, QLatin1String(probe), QLatin1String(result))
            .arg(value);
    };
    EXPECT_EQ(MetricSamples(state.render(), QStringLiteral("qorvinmon_probes_total")),
              QStringList({line("socket", "ok", 2), line("socket", "wrong_reply", 0),
                           line("socket", "error", 0), line("socket", "timeout", 1),
                           line("socket", "not_probed", 1), line("socket", "skipped", 0),
                           line("ping", "ok", 2), line("ping", "lost", 1),
                           line("ping", "not_probed", 1)}));
    EXPECT_EQ(MetricSamples(state.render(), QStringLiteral("qorvinmon_ping_sent_total")),
              QStringList({"qorvinmon_ping_sent_total{" + web + "} 3"}));
    EXPECT_EQ(MetricSamples(state.render(), QStringLiteral("qorvinmon_ping_received_total")),
              QStringList({"qorvinmon_ping_received_total{" + web + "} 2"}));
}

// Availability counts runs as the history does: a run left out after a failure is a failed
// run (not_probed); one left out while a slow attempt is still under way, or while this
// machine's own network is down, counts neither way (skipped), and an own outage leaves
// the server's last failure as it was.
TEST_F(MetricsStateTest, RunsLeftOutCountAsFailedOnlyAfterAFailure)
{
    const auto skippedRun = [](bool ownOutage) {
        RowOutcome o = probed(1, QStringLiteral("web"), SocketOutcome::NotProbed, std::nullopt);
        o.pingStatus = 0;
        o.pingSent = false;
        o.ownOutage = ownOutage;
        return o;
    };
    run({probed(1, QStringLiteral("web"), SocketOutcome::Ok, 0.5)});
    run({skippedRun(false)}); // slow attempt after a success: skipped
    run({probed(1, QStringLiteral("web"), SocketOutcome::Error, std::nullopt)});
    run({skippedRun(true)});  // own network down: skipped, the failure stands
    run({skippedRun(false)}); // after the failure: not_probed
    run({skippedRun(false)}); // and again
    run({probed(1, QStringLiteral("web"), SocketOutcome::Ok, 0.5)});
    run({skippedRun(false)}); // after a success again: skipped
    const QString web = QStringLiteral(R"(id="1",name="web",address="127.0.0.1",port="8001")");
    const auto socketLine = [&](const char *result, int value) {
        return QStringLiteral("qorvinmon_probes_total{%1,probe=\"socket\",result=\"%2\"} %3")
            .arg(web, QLatin1String(result))
            .arg(value);
    };
    const QStringList samples =
        MetricSamples(state.render(), QStringLiteral("qorvinmon_probes_total")).mid(0, 6);
    EXPECT_EQ(samples, QStringList({socketLine("ok", 2), socketLine("wrong_reply", 0),
                                    socketLine("error", 1), socketLine("timeout", 0),
                                    socketLine("not_probed", 2), socketLine("skipped", 3)}));
}

TEST_F(MetricsStateTest, RoundTripInSecondsFromTheEchoesMicroseconds)
{
    struct Case
    {
        const char *name;
        QList<qint64> roundTripsUs;
        int sent;
        const char *rtt;
        const char *sentTotal;
        const char *receivedTotal;
    };
    const Case cases[] = {
        {"one loopback echo", {37}, 1, "3.7e-05", "1", "1"},
        {"median of three of four", {40, 55, 90}, 4, "5.5e-05", "4", "3"},
        {"whole milliseconds only", {}, 0, "0.002", "1", "1"},
    };
    for (const Case &c : cases) {
        MetricsState fresh;
        RowOutcome o = probed(1, QStringLiteral("lan"), SocketOutcome::Ok, 2.0);
        o.echoRoundTripsUs = c.roundTripsUs;
        o.echoesSent = c.sent;
        o.echoesReceived = int(c.roundTripsUs.size());
        fresh.runStarted(QDateTime::currentDateTime(), 1);
        fresh.rowOutcome(o);
        const QByteArray text = fresh.render();
        const auto valueOf = [&](const char *metric) {
            const QStringList lines = MetricSamples(text, QString::fromLatin1(metric));
            return lines.size() == 1 ? lines[0].section(u' ', -1) : QString();
        };
        EXPECT_EQ(valueOf("qorvinmon_ping_rtt_seconds"), QLatin1String(c.rtt)) << c.name;
        EXPECT_EQ(valueOf("qorvinmon_ping_sent_total"), QLatin1String(c.sentTotal)) << c.name;
        EXPECT_EQ(valueOf("qorvinmon_ping_received_total"), QLatin1String(c.receivedTotal))
            << c.name;
    }
}

TEST_F(MetricsStateTest, TellsTheListStateTheShardAndTheBuild)
{
    EXPECT_EQ(MetricSamples(state.render(), QStringLiteral("qorvinmon_serverlist_loaded")),
              QStringList({"qorvinmon_serverlist_loaded 0"}));
    EXPECT_EQ(
        MetricSamples(state.render(), QStringLiteral("qorvinmon_shard_info")),
        QStringList({R"(qorvinmon_shard_info{shard="1/1",shard_index="1",shard_count="1"} 1)"}));
    state.setServerListLoaded(true);
    state.setShard(2, 3);
    const QByteArray text = state.render();
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_serverlist_loaded")),
              QStringList({"qorvinmon_serverlist_loaded 1"}));
    EXPECT_EQ(
        MetricSamples(text, QStringLiteral("qorvinmon_shard_info")),
        QStringList({R"(qorvinmon_shard_info{shard="2/3",shard_index="2",shard_count="3"} 1)"}));
    const QStringList build = MetricSamples(text, QStringLiteral("qorvinmon_build_info"));
    ASSERT_EQ(build.size(), 1);
    EXPECT_TRUE(build[0].contains(QStringLiteral("qt_version=\"%1\"").arg(qVersion())));
    EXPECT_TRUE(build[0].contains(QStringLiteral("revision=\"")));
}

// Renders off the GUI thread, and only when the state changed since the last text.
TEST_F(MetricsStateTest, RendersOnceAChangeForAnyNumberOfScrapes)
{
    MetricsRenderer renderer(state);
    run({probed(1, QStringLiteral("web"), SocketOutcome::Ok, 0.5)});
    std::vector<QByteArray> texts;
    for (int i = 0; i < 5; ++i)
        renderer.render([&](const QByteArray &text) { texts.push_back(text); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() == 5; }, 5000));
    for (int i = 0; i < 5; ++i)
        renderer.render([&](const QByteArray &text) { texts.push_back(text); });
    EXPECT_EQ(texts.size(), 10u) << "an unchanged state is answered at once";
    EXPECT_EQ(renderer.renders(), 1);
    for (const QByteArray &text : texts)
        EXPECT_EQ(text, state.render());
    run({probed(1, QStringLiteral("web"), SocketOutcome::Error, std::nullopt)});
    renderer.render([&](const QByteArray &text) { texts.push_back(text); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() == 11; }, 5000));
    EXPECT_EQ(texts.back(), state.render());
    EXPECT_EQ(renderer.renders(), 2);
}

TEST_F(MetricsStateTest, PromtoolAcceptsTheTextWhateverTheNames)
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    RowOutcome odd = probed(1, QStringLiteral("a\"b\\c\nd 本机"), SocketOutcome::Ok, 0.1);
    odd.address = QStringLiteral("x\"\n");
    odd.socketAlarm = true;
    run({odd, probed(2, QString(), SocketOutcome::Timeout, std::nullopt)});
    const QByteArray text = state.render();
    EXPECT_TRUE(text.contains(R"(name="a\"b\\c\nd 本机")")) << text.toStdString();

    EXPECT_TRUE(PromtoolAccepts(promtool, text));
}

} // namespace
