#include "engine/icmphint.h"
#include "engine/monitorengine.h"
#include "isolatednetwork.h"
#include "monitorrows.h"
#include "recordingscreen.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// What a task run leaves in a row's PingTime cell on a machine with the given ICMP
// permissions (in a network namespace of its own).
struct PermissionCase
{
    const char *name;
    IsolatedNetwork network;
    bool refused; // no ICMP socket of either kind can be opened
};

void PrintTo(const PermissionCase &test, std::ostream *out)
{
    *out << test.name;
}

class PingTimeToolTip : public testing::TestWithParam<PermissionCase>
{
};

// Bits of the child's answer.
constexpr qint64 TextMatches = 1;
constexpr qint64 ToolTipMatches = 2;

TEST_P(PingTimeToolTip, NamesTheCauseOnlyWhenNoSocketCanBeOpened)
{
    const PermissionCase &test = GetParam();
    const IsolatedRun run = RunIsolated(test.network, [&test] {
        RecordingScreen screen;
        MonitorEngine engine(screen);
        engine.Settings().iTimerN = 3;
        engine.Settings().iTimeOut = 1000;
        engine.Settings().iPingLim = 5;
        const int i = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), 1, {}, {}, false);
        engine.CmdStart();
        engine.TimerProc_Timer();
        engine.TaskTimer().stop();

        const QString text = engine.Table().CellText(i, Column::PingTime).value_or(QString());
        const QString toolTip = engine.Table().CellToolTip(i, Column::PingTime).value_or(QString());
        const bool textOk =
            test.refused ? text == QStringLiteral("ip general failure")
                         : QRegularExpression(QStringLiteral("^\\d+ ms$")).match(text).hasMatch();
        const QString expectedTip =
            test.refused ? IcmpPermissionHint(QCoreApplication::applicationFilePath()) : QString();
        ChildEcho answer;
        answer.returned =
            (textOk ? TextMatches : 0) | (toolTip == expectedTip ? ToolTipMatches : 0);
        const QByteArray shown = (text + u'|' + toolTip).toUtf8();
        std::memcpy(answer.reply.EchoData, shown.constData(),
                    std::min<size_t>(size_t(shown.size()), sizeof answer.reply.EchoData - 1));
        return answer;
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.echo) << run.failure.toStdString();
    const char *shown = run.echo->reply.EchoData;
    EXPECT_TRUE(run.echo->returned & TextMatches) << "PingTime text|tooltip: " << shown;
    EXPECT_TRUE(run.echo->returned & ToolTipMatches) << "PingTime text|tooltip: " << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, PingTimeToolTip,
    testing::Values(PermissionCase{"NoSocketOfEitherKind",
                                   {.pingGroupRange = "1 0", .dropRawSockets = true},
                                   true},
                    PermissionCase{"RawSocketOnly", {.pingGroupRange = "1 0"}, false},
                    PermissionCase{"DatagramSocketOnly",
                                   {.pingGroupRange = "0 2147483647", .dropRawSockets = true},
                                   false}),
    [](const testing::TestParamInfo<PermissionCase> &info) { return info.param.name; });

TEST(IcmpPermissionHint, GivesBothFixesWithTheProgramAsOneShellWord)
{
    const QString hint = IcmpPermissionHint(QStringLiteral("/opt/it's here/qorvinmon"));
    EXPECT_TRUE(hint.contains(u"net.ipv4.ping_group_range")) << hint.toStdString();
    EXPECT_TRUE(hint.contains(u"sudo setcap cap_net_raw+ep '/opt/it'\\''s here/qorvinmon'"))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(u"sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""))
        << hint.toStdString();
}

TEST(PingFailureHint, IsEmptyForOtherFailures)
{
    for (const quint32 status : {0u, IpReqTimedOut, IpBadDestination})
        EXPECT_TRUE(PingFailureHint(status).isEmpty()) << status;
}

} // namespace
