// The echoes of a task run, sent ahead of the row loop: what each row shows, against
// what an echo of its own through PingHost gives, and rows that change while the run
// waits for its echoes.

#include "engine/moduleping.h"
#include "engine/monitorengine.h"
#include "icmpsockets.h"
#include "isolatednetwork.h"
#include "monitorrows.h"
#include "recordingscreen.h"
#include "scriptedserver.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using Behaviour = ScriptedServer::Behaviour;

const QRegularExpression Milliseconds(QStringLiteral("^\\d+ ms$"));

// What the row's PingTime shows for PingHost's outcome on its address.
QString shownFor(const QString &address)
{
    EchoReply reply{};
    if (!PingHost(address, reply))
        return EchoStatusText(IpBadDestination);
    return reply.RoundTripTime > 10000 ? EchoStatusText(reply.Status) : QStringLiteral("N ms");
}

QString shownPingTime(const QString &text)
{
    return Milliseconds.match(text).hasMatch() ? QStringLiteral("N ms") : text;
}

void prepareEngine(MonitorEngine &engine)
{
    engine.Settings().iTimerN = 30;
    engine.Settings().iTimeOut = 10000;
    engine.Settings().iReplyLim = 5;
    engine.Settings().iPingLim = 5;
}

// In a namespace whose host ignores the echoes of one address family and answers the
// other's, a mix of answering, silent, unconvertible and unresolvable rows, one task run.
struct SilentFamily
{
    const char *name;
    IsolatedNetwork network;
    bool ipv4Silent;
};

void PrintTo(const SilentFamily &test, std::ostream *out)
{
    *out << test.name;
}

class TaskRunEchoesMix : public testing::TestWithParam<SilentFamily>
{
};

TEST_P(TaskRunEchoesMix, EveryRowShowsWhatItsOwnEchoGives)
{
    const SilentFamily &test = GetParam();
    const QStringList addresses = {
        QStringLiteral("::1"),       QStringLiteral("127.0.0.1"),
        QStringLiteral("[::1]"),     QStringLiteral("1.2.3.4.5"),
        QStringLiteral("127.0.0.2"), QStringLiteral("192.168.1"),
        QStringLiteral("localhost"), QStringLiteral("no-such-host.invalid"),
        QStringLiteral("::1"),       QStringLiteral("127.0.0.1"),
    };
    const IsolatedAnswer run = RunInNamespace(test.network, [&addresses] {
        QStringList lines;
        for (const QString &address : addresses)
            lines << shownFor(address);
        RecordingScreen screen;
        MonitorEngine engine(screen);
        prepareEngine(engine);
        for (const QString &address : addresses)
            AddMonitorRow(engine, address, 1);
        engine.CmdStart();
        engine.TimerProc_Timer();
        for (int i = 1; i <= engine.Table().RowCount(); ++i) {
            lines << shownPingTime(engine.Table().CellText(i, Column::PingTime).value_or("?"))
                         + u'|' + engine.Table().CellText(i, Column::PingErr).value_or("?");
        }
        lines << QString::number(engine.Table().iPingErrCount)
              << QString::number(engine.Table().iRound);
        return lines.join(u'\n').toStdString();
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.answer) << run.failure.toStdString();
    const QStringList lines = QString::fromStdString(*run.answer).split(u'\n');
    const qsizetype rows = addresses.size();
    ASSERT_EQ(lines.size(), 2 * rows + 2);
    if (lines.contains(QStringLiteral("ip general failure")))
        GTEST_SKIP() << "no ICMP socket is allowed here";
    int failures = 0;
    for (qsizetype i = 0; i < rows; ++i) {
        const QString expected = lines[i];
        const bool answered = expected == QStringLiteral("N ms");
        failures += answered ? 0 : 1;
        EXPECT_EQ(lines[rows + i],
                  expected + (answered ? QStringLiteral("|0") : QStringLiteral("|1")))
            << addresses[i].toStdString();
    }
    EXPECT_EQ(lines[2 * rows], QString::number(failures));
    EXPECT_EQ(lines[2 * rows + 1], QStringLiteral("2"));
    const QString silent = QStringLiteral("ip req timed out");
    const QString answered = QStringLiteral("N ms");
    EXPECT_EQ(lines[1], test.ipv4Silent ? silent : answered) << "127.0.0.1's reference";
    EXPECT_EQ(lines[0], test.ipv4Silent ? answered : silent) << "::1's reference";
}

INSTANTIATE_TEST_SUITE_P(
    Namespaces, TaskRunEchoesMix,
    testing::Values(SilentFamily{"Ipv4Silent", {.ignoreEchoes = true}, true},
                    SilentFamily{"Ipv6Silent", {.ignoreEchoes6 = true}, false}),
    [](const testing::TestParamInfo<SilentFamily> &info) { return info.param.name; });

// Rows on ::1, on a name whose only address is ::1, and on 127.0.0.1, each with a
// loopback server of its family: three runs, all answered.
TEST(TaskRunEchoes, Ipv6RowsAnswerLikeIpv4Rows)
{
    const IsolatedAnswer run =
        RunInNamespace({.hostsFile = "127.0.0.1 localhost\n::1 ip6-localhost\n"}, [] {
            ScriptedServer server4(Behaviour::Answer, "pong");
            ScriptedServer server6(Behaviour::Answer, "pong", {}, QHostAddress::LocalHostIPv6);
            RecordingScreen screen;
            MonitorEngine engine(screen);
            prepareEngine(engine);
            engine.Settings().iTimerN = 0;
            AddMonitorRow(engine, QStringLiteral("::1"), server6.port());
            AddMonitorRow(engine, QStringLiteral("ip6-localhost"), server6.port());
            AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server4.port());
            engine.CmdStart();
            for (int run = 0; run < 3; ++run) {
                engine.TimerProc_Timer();
                if (!QTest::qWaitFor([&] { return engine.Table().iReplyCount == 3; }, 5000))
                    break;
            }
            QStringList lines;
            for (int i = 1; i <= 3; ++i) {
                const MonitorTable &t = engine.Table();
                lines << t.CellText(i, Column::Status).value_or("?") + u'|'
                             + shownPingTime(t.CellText(i, Column::PingTime).value_or("?")) + u'|'
                             + t.CellText(i, Column::PingErr).value_or("?") + u'|'
                             + t.CellText(i, Column::PingState).value_or("?").section(u' ', -1);
            }
            return lines.join(u'\n').toStdString();
        });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.answer) << run.failure.toStdString();
    const QStringList lines = QString::fromStdString(*run.answer).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    if (lines[2].contains(QStringLiteral("ip general failure")))
        GTEST_SKIP() << "no ICMP socket is allowed here";
    for (const QString &line : lines)
        EXPECT_EQ(line, QStringLiteral("已收到正确的回应包|N ms|0|丢包率:0%"));
}

class TaskRunEchoesOnLoopback : public ::testing::Test
{
protected:
    TaskRunEchoesOnLoopback() { prepareEngine(engine); }
    ~TaskRunEchoesOnLoopback() override { engine.TaskTimer().stop(); }

    QString pingTimeOf(const QString &name)
    {
        for (int i = 1; i <= engine.Table().RowCount(); ++i) {
            if (engine.Table().CellText(i, Column::DisplayName) == name)
                return shownPingTime(engine.Table().CellText(i, Column::PingTime).value_or("?"));
        }
        return QStringLiteral("<no row>");
    }

    RecordingScreen screen;
    MonitorEngine engine{screen};
};

// A sort while the first row lets events run moves the rows under the echoes sent for
// their positions: each row still shows its own address's outcome.
TEST_F(TaskRunEchoesOnLoopback, SortDuringTheRunKeepsEachRowsOwnOutcome)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    ScriptedServer server(Behaviour::Silent);
    AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port()); // row1
    AddMonitorRow(engine, QStringLiteral("1.2.3.4.5"), server.port()); // row2
    engine.CmdStart();
    QTimer::singleShot(0, &engine,
                       [this] { engine.Table().SortBy(ColumnPosition(Column::IPAddress), false); });
    engine.TimerProc_Timer();
    ASSERT_EQ(engine.Table().CellText(1, Column::IPAddress), QStringLiteral("1.2.3.4.5"));
    EXPECT_EQ(pingTimeOf(QStringLiteral("row1")), QStringLiteral("N ms"));
    EXPECT_EQ(pingTimeOf(QStringLiteral("row2")), QStringLiteral("ip bad destination"));
}

// A reload while the first row lets events run: the rows it brings wait for the next
// run, and the echoes sent for the rows it removed count for nobody.
TEST_F(TaskRunEchoesOnLoopback, ReloadDuringTheRunLeavesTheNewRowsForTheNextRun)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    ScriptedServer server(Behaviour::Silent);
    for (int i = 0; i < 3; ++i)
        AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
    engine.CmdStart();
    QTimer::singleShot(0, &engine, [this, &server] {
        for (int i = 1; i <= engine.Table().RowCount(); ++i)
            engine.ReleaseConnection(i);
        engine.Table().ClearRows();
        AddMonitorRow(engine, QStringLiteral("192.168.1"), server.port()); // row1
        AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port()); // row2
    });
    engine.TimerProc_Timer();
    ASSERT_EQ(engine.Table().RowCount(), 2);
    EXPECT_EQ(pingTimeOf(QStringLiteral("row1")), QStringLiteral("0"));
    EXPECT_EQ(pingTimeOf(QStringLiteral("row2")), QStringLiteral("0"));
    EXPECT_EQ(engine.Table().iPingErrCount, 0);
    EXPECT_EQ(engine.Table().iRound, 2);

    // The next run pings them at their own addresses.
    engine.RunTaskAtNextTick();
    engine.TimerProc_Timer();
    EXPECT_EQ(pingTimeOf(QStringLiteral("row1")), QStringLiteral("ip bad destination"));
    EXPECT_EQ(pingTimeOf(QStringLiteral("row2")), QStringLiteral("N ms"));
}

// An address edited while the run waits for the row's turn: the row is pinged at its new
// address, not with the echo sent for the old one.
TEST_F(TaskRunEchoesOnLoopback, AddressChangedDuringTheRunIsPingedAsItIsNow)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    ScriptedServer server(Behaviour::Silent);
    AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port()); // row1
    AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port()); // row2
    engine.CmdStart();
    QTimer::singleShot(0, &engine, [this] {
        engine.Table().SetCellText(2, Column::IPAddress, QStringLiteral("1.2.3.4.5"));
    });
    engine.TimerProc_Timer();
    EXPECT_EQ(pingTimeOf(QStringLiteral("row1")), QStringLiteral("N ms"));
    EXPECT_EQ(pingTimeOf(QStringLiteral("row2")), QStringLiteral("ip bad destination"));
}

} // namespace
