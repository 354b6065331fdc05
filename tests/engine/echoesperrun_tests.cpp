// Several echoes per server and task run: what the rows show and what the run reports,
// over real ICMP to the loopback addresses, with a share of the echoes dropped by
// nftables in a namespace of the test's own.

#include "engine/monitorengine.h"
#include "icmpsockets.h"
#include "isolatednetwork.h"
#include "monitorrows.h"
#include "recordingrunresults.h"
#include "recordingscreen.h"
#include "scriptedserver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QRegularExpression Milliseconds(QStringLiteral("^(\\d+) ms$"));

class EchoesPerRun
{
public:
    explicit EchoesPerRun(int count)
    {
        engine.Settings().iTimerN = 30;
        engine.Settings().iTimeOut = 10000;
        engine.Settings().iReplyLim = 5;
        engine.Settings().iPingLim = 5;
        engine.Settings().ping = {count, 1};
        engine.addRunResults(&listener);
    }
    ~EchoesPerRun()
    {
        engine.TaskTimer().stop();
        engine.removeRunResults(&listener);
    }

    // Rows connect to a refused port, so each run's outcome is known soon after it.
    void addRow(const QString &address) { AddMonitorRow(engine, address, RefusedPort()); }

    void runTasks(int runs)
    {
        engine.CmdStart();
        for (int run = 0; run < runs; ++run) {
            engine.RunTaskAtNextTick();
            engine.TimerProc_Timer();
        }
        const size_t expected = size_t(runs * engine.Table().RowCount());
        (void)QTest::qWaitFor([&] { return listener.outcomes.size() >= expected; }, 5000);
    }

    QString cell(int row, Column column) const
    {
        return engine.Table().CellText(row, column).value_or(QStringLiteral("?"));
    }
    QString tip(int row, Column column) const
    {
        return engine.Table().CellToolTip(row, column).value_or(QStringLiteral("?"));
    }

    // PingTime, PingErr, PingState and its tooltip's count on one line; a time in ms as N.
    QString pingCells(int row) const
    {
        QString time = cell(row, Column::PingTime);
        if (Milliseconds.match(time).hasMatch())
            time = QStringLiteral("N ms");
        return time + u'|' + cell(row, Column::PingErr) + u'|'
               + cell(row, Column::PingState).section(u' ', -1) + u'|'
               + tip(row, Column::PingState).section(u'(', -1);
    }

    // Every reported outcome of a row: sent/received, whether the round trips are
    // sorted, positive and agree with PingTime's median.
    QString outcomes(int serverId) const
    {
        QStringList lines;
        for (const RowOutcome &o : listener.of(serverId)) {
            const bool sorted =
                std::is_sorted(o.echoRoundTripsUs.begin(), o.echoRoundTripsUs.end());
            const bool positive = std::all_of(o.echoRoundTripsUs.begin(), o.echoRoundTripsUs.end(),
                                              [](qint64 us) { return us > 0; });
            QString line = QStringLiteral("%1/%2").arg(o.echoesReceived).arg(o.echoesSent);
            if (o.echoRoundTripsUs.size() != o.echoesReceived || !sorted || !positive)
                line += QStringLiteral(" bad round trips");
            if (!o.echoRoundTripsUs.isEmpty()) {
                const qsizetype n = o.echoRoundTripsUs.size();
                const qint64 median =
                    n % 2 ? o.echoRoundTripsUs[n / 2]
                          : (o.echoRoundTripsUs[n / 2 - 1] + o.echoRoundTripsUs[n / 2]) / 2;
                if (o.pingMs != double(median / 1000))
                    line += QStringLiteral(" pingMs is not the median");
                if (o.echoJitterUs.has_value() != (n >= 2))
                    line += QStringLiteral(" jitter missing");
            } else if (o.pingMs || o.pingStatus == 0) {
                line += QStringLiteral(" answered without an echo");
            }
            lines << line;
        }
        return lines.join(u',');
    }

    RecordingScreen screen;
    MonitorEngine engine{screen};
    RecordingRunResults listener;
};

TEST(EchoesPerRunOnLoopback, EveryEchoIsCountedShownAndReported)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    EchoesPerRun run(5);
    run.addRow(QStringLiteral("127.0.0.1"));
    run.addRow(QStringLiteral("1.2.3.4.5"));
    run.runTasks(2);
    EXPECT_EQ(run.pingCells(1), QStringLiteral("N ms|0|丢包率:0%|0/10)"));
    EXPECT_TRUE(run.tip(1, Column::PingTime).startsWith(QStringLiteral("回应 5/5  最小 0.")))
        << run.tip(1, Column::PingTime).toStdString();
    EXPECT_EQ(run.cell(1, Column::PingState).section(u' ', 0, 0), QStringLiteral("平均延时:0ms"));
    // Nothing can be sent to an unconvertible address: each run fails all its echoes.
    EXPECT_EQ(run.pingCells(2), QStringLiteral("ip bad destination|2|丢包率:100%|10/10)"));
    EXPECT_EQ(run.tip(2, Column::PingTime), QStringLiteral("回应 0/5"));
    EXPECT_EQ(run.engine.Table().iPingErrCount, 1);
    EXPECT_EQ(run.outcomes(1), QStringLiteral("5/5,5/5"));
    EXPECT_EQ(run.outcomes(2), QStringLiteral("0/5,0/5"));
}

// Names are looked up before their series starts; an address edited while the run waits
// gets a fresh series at its new address, the old one's outcome counting for nobody.
TEST(EchoesPerRunOnLoopback, NamesAndEditedAddressesGetSeriesOfTheirOwn)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    EchoesPerRun run(3);
    run.addRow(QStringLiteral("localhost"));
    run.addRow(QStringLiteral("no-such-host.invalid"));
    run.addRow(QStringLiteral("127.0.0.1"));
    QTimer::singleShot(0, &run.engine, [&run] {
        run.engine.Table().SetCellText(3, Column::IPAddress, QStringLiteral("1.2.3.4.5"));
    });
    run.runTasks(1);
    EXPECT_EQ(run.pingCells(1), QStringLiteral("N ms|0|丢包率:0%|0/3)"));
    EXPECT_EQ(run.pingCells(2), QStringLiteral("ip bad destination|1|丢包率:100%|3/3)"));
    EXPECT_EQ(run.pingCells(3), QStringLiteral("ip bad destination|1|丢包率:100%|3/3)"));
    EXPECT_EQ(run.outcomes(1), QStringLiteral("3/3"));
    EXPECT_EQ(run.outcomes(3), QStringLiteral("0/3"));
}

// Drops every fifth IPv4 echo request leaving the namespace's host.
bool dropEveryFifthEcho()
{
    const QString nft = QStandardPaths::findExecutable(QStringLiteral("nft"));
    if (nft.isEmpty())
        return false;
    const QStringList commands = {
        QStringLiteral("add table ip lossy"),
        QStringLiteral("add chain ip lossy out { type filter hook output priority 0; }"),
        QStringLiteral("add rule ip lossy out icmp type echo-request numgen inc mod 5 0 drop"),
    };
    for (const QString &command : commands) {
        if (QProcess::execute(nft, QProcess::splitCommand(command)) != 0)
            return false;
    }
    return true;
}

// One IPv4 row behind a path that loses exactly one echo in five, one IPv6 row whose
// host never answers, one echo-less row between them; three runs of five echoes.
TEST(EchoesPerRunInANamespace, LossIsTheShareOfEchoesAndFailureNeedsAllLost)
{
    const IsolatedAnswer answer = RunInNamespace({.ignoreEchoes6 = true}, [] {
        if (!dropEveryFifthEcho())
            return std::string("no nftables");
        EchoesPerRun run(5);
        run.addRow(QStringLiteral("127.0.0.1"));
        run.addRow(QStringLiteral("192.168.1"));
        run.addRow(QStringLiteral("::1"));
        run.runTasks(3);
        QStringList lines;
        for (int row = 1; row <= 3; ++row)
            lines << run.pingCells(row) + u'#' + run.outcomes(row);
        lines << QString::number(run.engine.Table().iPingErrCount);
        return lines.join(u'\n').toStdString();
    });
    if (!answer.skipReason.isEmpty())
        GTEST_SKIP() << answer.skipReason.toStdString();
    ASSERT_TRUE(answer.answer) << answer.failure.toStdString();
    if (*answer.answer == "no nftables")
        GTEST_SKIP() << "nftables cannot drop packets here";
    const QStringList lines = QString::fromStdString(*answer.answer).split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("N ms|0|丢包率:20%|3/15)#4/5,4/5,4/5"));
    EXPECT_EQ(lines[1], QStringLiteral("ip bad destination|3|丢包率:100%|15/15)#0/5,0/5,0/5"));
    EXPECT_EQ(lines[2], QStringLiteral("ip req timed out|3|丢包率:100%|15/15)#0/5,0/5,0/5"));
    EXPECT_EQ(lines[3], QStringLiteral("2"));
}

} // namespace
