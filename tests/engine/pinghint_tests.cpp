/*
 * Runs the monitor engine under restricted ICMP permissions and checks what the user gets to see:
 * PingTime text and tooltip, error counts, row bands, alarms and the status panel. Each engine
 * scenario runs in a callback inside an isolated environment, where it builds its own screen and
 * engine. Its findings come back as result bits with a short text, or as lines of facts, and the
 * calling test compares them once it has dealt with skips and failures. The hint functions are
 * also tested directly, without an engine.
 */
#include "engine/colorbands.h"
#include "engine/icmphint.h"
#include "engine/monitorengine.h"
#include "icmpsockets.h"
#include "isolatednetwork.h"
#include "monitorrows.h"
#include "recordingscreen.h"
#include "scriptedserver.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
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
// A bit of its own lets the calling test report a wrong tooltip apart from a wrong text; an answer
// of 3 means both match.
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
        // Calling the tick by hand starts the run without waiting for the timer. The cells are
        // read with no event processing in between, so the ping result must be in the table when
        // this call returns. Stopping the timer then rules out a later run.
        engine.TimerProc_Timer();
        engine.TaskTimer().stop();

        const QString text = engine.Table().CellText(i, Column::PingTime).value_or(QString());
        const QString toolTip = engine.Table().CellToolTip(i, Column::PingTime).value_or(QString());
        // The pattern is anchored at both ends, so "0 ms" matches but a status text does not. A
        // missing cell reads as empty and fails either check.
        const bool textOk =
            test.refused ? text == QStringLiteral("ip general failure")
                         : QRegularExpression(QStringLiteral("^\\d+ ms$")).match(text).hasMatch();
        const QString expectedTip =
            test.refused ? IcmpPermissionHint(QCoreApplication::applicationFilePath()) : QString();
        ChildEcho answer;
        answer.returned =
            (textOk ? TextMatches : 0) | (toolTip == expectedTip ? ToolTipMatches : 0);
        // Sent along only so that a failed expectation can show what the cell really held.
        const QByteArray shown = (text + u'|' + toolTip).toUtf8();
        // Copying at most one byte less than the buffer holds cuts a long text short and leaves
        // room for the terminating zero.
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

// "1 0" is an empty range, its lower bound being above its upper one, so no group may open a
// datagram ICMP socket; "0 2147483647" admits every group. Raw sockets are taken away separately,
// and either kind alone is enough for a ping.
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

const char *bandName(RowBand band)
{
    // Without a default label the compiler can warn when a band is added and not handled here.
    switch (band) {
    case RowBand::None:
        return "none";
    case RowBand::Red:
        return "red";
    case RowBand::Green:
        return "green";
    }
    return "?";
}

// An ordinary user whose groups lie outside net.ipv4.ping_group_range can send no echo:
// the servers are graded by their sockets alone, and the status bar says once why pings
// are off. Three runs with a ping alarm threshold of 1, over a server whose port refuses
// and one that answers.
TEST(PingsRefusedForPermission, CountNothingAgainstTheServers)
{
    const IsolatedAnswer run = RunInNamespace({.asOrdinaryUser = true}, [] {
        // Asked inside the callback because the answer depends on the user it runs as. The "skip:
        // " prefix tells the calling test to skip.
        if (icmpSocketsAllowed())
            return std::string("skip: this user may still open an ICMP socket");
        RecordingScreen screen;
        MonitorEngine engine(screen);
        engine.Settings().iTimerN = 1;
        engine.Settings().iTimeOut = 3000;
        // With both limits at 1, a single failed ping that was counted would already be enough for
        // an alarm.
        engine.Settings().iReplyLim = 1;
        engine.Settings().iPingLim = 1;
        ScriptedServer server(ScriptedServer::Behaviour::Answer, "pong");
        // Added first, so this is row 1 and the answering server row 2, the numbers the expected
        // text uses.
        const int refused = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), RefusedPort());
        const int answering = AddMonitorRow(engine, QStringLiteral("127.0.0.1"), server.port());
        engine.CmdStart();
        QStringList facts;
        for (int tick = 0; tick < 6; ++tick) {
            engine.TimerProc_Timer(); // a run, then a countdown tick, three times
            // Ticks 0, 2 and 4 are runs 1, 2 and 3. The wait processes events until both sockets
            // are graded; if that does not happen, the extra fact makes the final comparison fail
            // and names the run.
            if (tick % 2 == 0) {
                if (!QTest::qWaitFor([&] {
                        return engine.Table().CellTag(refused, Column::ReplyErr) == u"1"
                               && engine.Table().CellText(answering, Column::Status)
                                      == u"已收到正确的回应包";
                    }))
                    facts << QStringLiteral("run %1 graded no socket").arg(tick / 2 + 1);
                facts << QStringLiteral("run %1 ping failures: %2")
                             .arg(tick / 2 + 1)
                             .arg(engine.Table().iPingErrCount);
            }
        }
        engine.TaskTimer().stop();
        // This further start comes before the panel history is counted, so the notice must still
        // have been written just once after it.
        engine.CmdStart();
        engine.TaskTimer().stop();
        const std::vector<RowBand> bands = ComputeColorBands(engine.Table());
        const QString hint = IcmpPermissionHint(QCoreApplication::applicationFilePath());
        // Rows count from 1 but the bands vector from 0, hence i - 1. The "?" fallback keeps a
        // missing cell apart from an empty one, which prints as ''.
        for (const int i : {refused, answering}) {
            facts << QStringLiteral("row %1 band %2").arg(i).arg(bandName(bands[size_t(i - 1)]))
                  << QStringLiteral("row %1 PingErr %2 tag '%3'")
                         .arg(i)
                         .arg(engine.Table().CellText(i, Column::PingErr).value_or("?"))
                         .arg(engine.Table().CellTag(i, Column::PingErr).value_or("?"))
                  << QStringLiteral("row %1 PingTime %2, tooltip %3")
                         .arg(i)
                         .arg(engine.Table().CellText(i, Column::PingTime).value_or("?"))
                         .arg(engine.Table().CellToolTip(i, Column::PingTime) == hint
                                  ? QStringLiteral("the hint")
                                  : QStringLiteral("other"));
        }
        for (const auto &[text, title] : screen.messages)
            facts << QStringLiteral("alarm ") + title;
        // History entries begin with the panel number and a bar, so the filter counts the writes
        // to panel 5, which is index 4 in panels.
        facts << QStringLiteral("panel 5 written %1 times, ends with: %2")
                     .arg(screen.panelHistory.filter(QRegularExpression(QStringLiteral("^5\\|")))
                              .size())
                     .arg(screen.panels[4]);
        return facts.join(u'\n').toStdString();
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.answer) << run.failure.toStdString();
    if (run.answer->starts_with("skip: "))
        GTEST_SKIP() << run.answer->substr(6);
    // Row 1 is red for its refused socket alone. Row 2 keeps no band and PingErr stays 0 in both,
    // although no ping succeeded, and the single alarm line is the one about the server test.
    const std::string expected = "run 1 ping failures: 0\n"
                                 "run 2 ping failures: 0\n"
                                 "run 3 ping failures: 0\n"
                                 "row 1 band red\n"
                                 "row 1 PingErr 0 tag ''\n"
                                 "row 1 PingTime ip general failure, tooltip the hint\n"
                                 "row 2 band none\n"
                                 "row 2 PingErr 0 tag ''\n"
                                 "row 2 PingTime ip general failure, tooltip the hint\n"
                                 "alarm 注意:服务器测试返回异常\n"
                                 "panel 5 written 1 times, ends with: "
                                 "Ping已停用:系统不允许本程序发送ICMP";
    EXPECT_EQ(*run.answer, expected);
}

TEST(IcmpPermissionHint, GivesBothFixesWithTheProgramAsOneShellWord)
{
    const QString hint = IcmpPermissionHint(QStringLiteral("/opt/it's here/qorvinmon"));
    EXPECT_TRUE(hint.contains(u"net.ipv4.ping_group_range")) << hint.toStdString();
    // Within single quotes a shell cannot escape a quote, so '\'' closes the quoting, adds a
    // literal quote and opens it again. The blank and the apostrophe in the path thus stay in one
    // argument.
    EXPECT_TRUE(hint.contains(u"sudo setcap cap_net_raw+ep '/opt/it'\\''s here/qorvinmon'"))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(u"sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""))
        << hint.toStdString();
}

TEST(PingFailureHint, IsEmptyForOtherFailures)
{
    // Success, a time-out and a bad destination have nothing to do with permissions, so none may
    // bring up the hint.
    for (const quint32 status : {0u, IpReqTimedOut, IpBadDestination})
        EXPECT_TRUE(PingFailureHint(status).isEmpty()) << status;
}

} // namespace
