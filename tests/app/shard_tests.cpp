// Three headless monitors over copies of one server list, each probing its shard: every
// server is probed by exactly one of them, the one its ID's shard names.

#include "headlessfolder.h"
#include "httpget.h"
#include "scriptedserver.h"
#include "store/servershard.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

constexpr int WaitMs = 30000;
constexpr int Servers = 30;
constexpr int Shards = 3;

// The id label of each qorvinmon_socket_up sample.
std::set<int> probedIds(const QByteArray &metrics)
{
    // MultilineOption lets ^ match at the start of each line, so comment lines and other metrics
    // are passed over. The id has to be the first label.
    static const QRegularExpression sample(
        QStringLiteral(R"re(^qorvinmon_socket_up\{id="(\d+)")re"),
        QRegularExpression::MultilineOption);
    std::set<int> ids;
    auto it = sample.globalMatch(QString::fromUtf8(metrics));
    while (it.hasNext())
        ids.insert(it.next().captured(1).toInt());
    return ids;
}

TEST(ShardTest, ThreeShardsProbeEveryServerExactlyOnce)
{
    // All the servers share one address and port. The test looks at which IDs have a sample, not
    // at the sample's value, so no probe needs to succeed.
    const quint16 refused = RefusedPort();
    std::vector<HeadlessFolder::Server> rows;
    for (int i = 1; i <= Servers; ++i)
        rows.push_back({QStringLiteral("s%1").arg(i), QStringLiteral("127.0.0.1"), refused,
                        QStringLiteral("PING"), QStringLiteral("+PONG")});
    // Each monitor has a folder and a metrics port of its own but the same rows, so only the shard
    // decides which servers it probes.
    HeadlessFolder folders[Shards];
    ChildProgram monitors[Shards];
    quint16 ports[Shards];
    for (int k = 0; k < Shards; ++k) {
        ports[k] = FreeLoopbackPort();
        // The first monitor takes its shard from the settings, the others from the command line.
        QByteArray ini = QStringLiteral("[SETTING]\r\nITIMERN=1\r\n[SETUP]\r\nITIMEOUT=2000\r\n"
                                        "PLAYSND=0\r\n[METRICS]\r\nLISTEN=127.0.0.1:%1\r\n")
                             .arg(ports[k])
                             .toUtf8();
        QStringList arguments{QStringLiteral("--headless")};
        // The text ends inside [METRICS], so the appended line becomes a key of that section. The
        // others get 2/3 and 3/3 from k + 1.
        if (k == 0)
            ini += "SHARD=1/3\r\n";
        else
            arguments << QStringLiteral("--shard")
                      << QStringLiteral("%1/%2").arg(k + 1).arg(Shards);
        ASSERT_EQ(folders[k].Make(rows, ini), QString());
        ASSERT_TRUE(monitors[k].Start(folders[k].Executable(), arguments));
    }
    std::map<int, int> probedBy; // server ID -> shards that probed it
    for (int k = 0; k < Shards; ++k) {
        QByteArray metrics;
        // The page is kept from the poll that met the condition, so the checks below all read one
        // and the same state. On a timeout the monitor's error output is printed.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                metrics = HttpGet(ports[k], "/metrics").body;
                return metrics.contains("qorvinmon_runs_total 2");
            },
            WaitMs))
            << monitors[k].standardError.toStdString();
        EXPECT_TRUE(metrics.contains(
            QStringLiteral("qorvinmon_shard_info{shard=\"%1/3\"").arg(k + 1).toUtf8()));
        const std::set<int> ids = probedIds(metrics);
        EXPECT_FALSE(ids.empty()) << "shard " << k + 1;
        for (const int id : ids) {
            ++probedBy[id];
            // ShardOfServer() counts shards from 1, the loop from 0.
            EXPECT_EQ(ShardOfServer(id, Shards), k + 1) << "server " << id;
        }
    }
    // Thirty IDs in the map prove that no server was left out; the counts of 1 below prove that no
    // two shards overlap. Either check alone would miss the other fault.
    EXPECT_EQ(probedBy.size(), size_t(Servers));
    for (const auto &[id, count] : probedBy)
        EXPECT_EQ(count, 1) << "server " << id;
}

TEST(ShardTest, AShardThatIsNotKOfNIsRefusedAtStart)
{
    struct Case
    {
        const char *argument;
        const char *setting;
    };
    // Each case fills one of the two fields and leaves the other empty, so a refusal can be traced
    // to the command line or to the settings.
    const Case cases[] = {{"--shard=0/3", ""},
                          {"--shard=4/3", ""},
                          {"--shard=x", ""},
                          {"", "SHARD=2/1\r\n"},
                          {"", "SHARD=1/1001\r\n"}};
    for (const Case &c : cases) {
        HeadlessFolder folder;
        ASSERT_EQ(folder.Make({}, QByteArray("[SETUP]\r\nPLAYSND=0\r\n[METRICS]\r\n") + c.setting),
                  QString());
        QStringList arguments{QStringLiteral("--headless")};
        // Passed as one argument with '=', where the test above passes the option and its value
        // separately; both forms must be read.
        if (*c.argument)
            arguments << QString::fromLatin1(c.argument);
        ChildProgram monitor;
        ASSERT_TRUE(monitor.Start(folder.Executable(), arguments));
        // A monitor that accepted the shard would keep running and fail here after 30 seconds.
        ASSERT_TRUE(monitor.WaitForExit(WaitMs)) << c.argument << c.setting;
        EXPECT_EQ(monitor.process.exitCode(), 2) << c.argument << c.setting;
        EXPECT_TRUE(monitor.standardError.contains("分片无效"))
            << monitor.standardError.toStdString();
    }
}

TEST(ShardTest, ReadsKOfN)
{
    struct Case
    {
        const char *text;
        int index; // 0: refused
        int count;
    };
    // The limits are tried from both sides: 1000/1000 is read but 1/1001 refused, and 0/3 and 4/3
    // lie just outside 1..3. Blanks around the numbers are allowed.
    const Case cases[] = {{"1/1", 1, 1}, {" 2 / 3 ", 2, 3}, {"1000/1000", 1000, 1000},
                          {"0/3", 0, 0}, {"4/3", 0, 0},     {"1/1001", 0, 0},
                          {"1/0", 0, 0}, {"-1/3", 0, 0},    {"1/3/5", 0, 0},
                          {"", 0, 0},    {"a/b", 0, 0},     {"1.5/3", 0, 0}};
    for (const Case &c : cases) {
        const auto shard = ParseServerShard(QString::fromLatin1(c.text));
        EXPECT_EQ(shard.has_value(), c.index > 0) << c.text;
        // Tests the optional again, since EXPECT_EQ above does not stop the test and an empty
        // result must not be dereferenced.
        if (shard && c.index > 0) {
            EXPECT_EQ(shard->index, c.index) << c.text;
            EXPECT_EQ(shard->count, c.count) << c.text;
        }
    }
    // Consecutive IDs spread over the shards.
    int perShard[Shards] = {};
    // Shards run from 1 to 3 and the array from 0 to 2, hence the - 1. An even spread gives 1000
    // IDs each; 900 to 1100 passes.
    for (int id = 1; id <= 3000; ++id)
        ++perShard[ShardOfServer(id, Shards) - 1];
    for (const int n : perShard)
        EXPECT_NEAR(n, 1000, 100);
}

} // namespace
