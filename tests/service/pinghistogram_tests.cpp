// The echo counters and the round-trip histogram of the metrics text, fed with run
// outcomes of several echoes per run, and checked by Prometheus's own checker.

#include "metricsruns.h"
#include "service/metricsstate.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Builds one server's outcome from its echoes; those sent beyond the number of round trips count
// as lost. The list is taken by value because it is sorted here, so callers may pass any order.
RowOutcome echoes(int id, int sent, QList<qint64> roundTripsUs)
{
    RowOutcome o;
    o.serverId = id;
    o.name = QStringLiteral("server%1").arg(id);
    o.address = QStringLiteral("127.0.0.1");
    o.port = 8000 + id;
    o.socket = SocketOutcome::Ok;
    o.socketMs = 3;
    o.echoesSent = sent;
    o.echoesReceived = int(roundTripsUs.size());
    std::sort(roundTripsUs.begin(), roundTripsUs.end());
    o.echoRoundTripsUs = roundTripsUs;
    if (roundTripsUs.isEmpty()) {
        o.pingStatus = 11010;
        o.pingStatusText = QStringLiteral("ip req timed out");
    } else {
        // Takes the upper middle value and drops the fraction of a millisecond: for 101, 250,
        // 150000 and 7000000 µs that is 150000 / 1000 = 150. The gauge checked below expects
        // 75.125 ms, so it cannot come from this field.
        o.pingMs = double(roundTripsUs[roundTripsUs.size() / 2] / 1000);
    }
    return o;
}

// One state lives through a whole test, so counters add up over successive run() calls.
class PingMetricsTest : public ::testing::Test
{
protected:
    void run(const std::vector<RowOutcome> &outcomes) { RunOutcomes(state, outcomes); }
    MetricsState state;
};

// Must agree with what echoes(1, ...) fills in: the name from the id and the port as 8000 + 1.
const QString Labels1 = QStringLiteral(R"(id="1",name="server1",address="127.0.0.1",port="8001")");

TEST_F(PingMetricsTest, CountersRiseByEveryEchoAndTheHistogramHoldsEachRoundTrip)
{
    // Server 1 sends 5 + 5 = 10 echoes and gets 5 + 4 = 9 back; server 2 never gets one. The
    // values sit on and just beside the bounds: 100 µs belongs to the 0.0001 bucket, 101 µs to the
    // next.
    run({echoes(1, 5, {50, 100, 300, 2600, 4999}), echoes(2, 5, {})});
    run({echoes(1, 5, {101, 250, 150000, 7000000}), echoes(2, 5, {})});
    const QByteArray text = state.render();
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_sent_total")),
              QStringList({QStringLiteral("qorvinmon_ping_sent_total{%1} 10").arg(Labels1),
                           QStringLiteral("qorvinmon_ping_sent_total{id=\"2\",name=\"server2\","
                                          "address=\"127.0.0.1\",port=\"8002\"} 10")}));
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_received_total")).first(),
              QStringLiteral("qorvinmon_ping_received_total{%1} 9").arg(Labels1));
    const QStringList buckets =
        MetricSamples(text, QStringLiteral("qorvinmon_ping_round_trip_seconds_bucket"));
    // Asserted, since the loop below indexes the first 16 entries.
    ASSERT_EQ(buckets.size(), 32) << "16 buckets per server, the silent one's all 0";
    // Cumulative counts at or below each bound: 50 100 | 101 250 | 300 | 2600 4999 | ...
    const std::pair<const char *, int> expected[] = {
        {"0.0001", 2}, {"0.00025", 4}, {"0.0005", 5}, {"0.001", 5}, {"0.0025", 5}, {"0.005", 7},
        {"0.01", 7},   {"0.025", 7},   {"0.05", 7},   {"0.1", 7},   {"0.25", 8},   {"0.5", 8},
        {"1", 8},      {"2.5", 8},     {"5", 8},      {"+Inf", 9}};
    // The 7 s round trip exceeds the largest bound of 5 s, so it appears only in +Inf, which rises
    // from 8 to 9.
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(buckets[qsizetype(i)],
                  QStringLiteral("qorvinmon_ping_round_trip_seconds_bucket{%1,le=\"%2\"} %3")
                      .arg(Labels1, QString::fromLatin1(expected[i].first))
                      .arg(expected[i].second));
    // The last entry is the +Inf bucket of server 2, so a 0 there means all its buckets are 0.
    EXPECT_EQ(buckets.last().section(u' ', -1), QStringLiteral("0"));
    // The first run adds 8049 µs and the second 7150351 µs, together 7158400 µs or 7.1584 s.
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_round_trip_seconds_sum")).first(),
              QStringLiteral("qorvinmon_ping_round_trip_seconds_sum{%1} 7.1584").arg(Labels1));
    // The count has to equal the +Inf bucket.
    EXPECT_EQ(
        MetricSamples(text, QStringLiteral("qorvinmon_ping_round_trip_seconds_count")).first(),
        QStringLiteral("qorvinmon_ping_round_trip_seconds_count{%1} 9").arg(Labels1));
    // The loss is that of the echoes, 1 of 10 and 10 of 10.
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_loss_ratio")),
              QStringList({QStringLiteral("qorvinmon_ping_loss_ratio{%1} 0.1").arg(Labels1),
                           QStringLiteral("qorvinmon_ping_loss_ratio{id=\"2\",name=\"server2\","
                                          "address=\"127.0.0.1\",port=\"8002\"} 1")}));
    // The gauge keeps its name and type beside the histogram, and gives the median as the
    // row shows it: of 101, 250, 150000 and 7000000 µs the mean of the middle two.
    EXPECT_EQ(MetricSamples(text, QStringLiteral("qorvinmon_ping_rtt_seconds")).first(),
              QStringLiteral("qorvinmon_ping_rtt_seconds{%1} 0.075125").arg(Labels1));
    EXPECT_TRUE(text.contains("# TYPE qorvinmon_ping_rtt_seconds gauge\n"));
    EXPECT_TRUE(text.contains("# TYPE qorvinmon_ping_round_trip_seconds histogram\n"));

    // Looked up last, so the checks above run even where the tool is missing.
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    EXPECT_TRUE(PromtoolAccepts(promtool, text));
}

} // namespace
