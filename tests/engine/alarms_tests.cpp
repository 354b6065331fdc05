/*
 * Drives the monitor engine against a recording screen and checks when alarms are raised, what
 * they say and how rows are coloured. The reply tests feed failures and successes into one row and
 * compare the running message count after each step. The ping tests write the error count into the
 * table and call the check directly, so no echo is sent. The band test needs no engine: it sets
 * cell tags in a bare table and reads back one band per row.
 */
#include "engine/colorbands.h"
#include "engine/monitorengine.h"
#include "monitorrows.h"
#include "recordingscreen.h"

#include <gtest/gtest.h>

namespace {

struct SeriesCase
{
    const char *name;
    double limit;
    // 'f' a failure, 's' a success; the alarms expected after each step, cumulative.
    const char *steps;
    // Needs one entry per character of steps, since the whole vectors are compared.
    std::vector<int> alarmsAfter;
};

void PrintTo(const SeriesCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplyAlarmTest : public ::testing::TestWithParam<SeriesCase>
{
};

TEST_P(ReplyAlarmTest, FiresOnceWhenASeriesReachesTheThreshold)
{
    const SeriesCase &c = GetParam();
    RecordingScreen screen;
    MonitorEngine engine(screen);
    engine.Settings().iReplyLim = c.limit;
    const int i = AddMonitorRow(engine, QStringLiteral("10.0.0.9"), 1, {}, {}, false);
    std::vector<int> alarms;
    for (const char *step = c.steps; *step; ++step) {
        // A success is played by zeroing the error cell, which ends the series without any
        // connection.
        if (*step == 'f')
            engine.WskWeb_Error(i, QStringLiteral("Connection refused"));
        else
            engine.Table().SetCellText(i, Column::ReplyErr, QStringLiteral("0")); // a correct reply
        alarms.push_back(int(screen.messages.size()));
    }
    EXPECT_EQ(alarms, c.alarmsAfter);
    for (const auto &[text, title] : screen.messages) {
        EXPECT_EQ(title, QStringLiteral("注意:服务器测试返回异常"));
        EXPECT_EQ(text, QStringLiteral("IP:10.0.0.9\r\n状态:SOCKET错误:Connection refused"));
    }
}

// With limit 5 the fifth failure raises the alarm and the sixth adds none; after the success, five
// more failures are needed for the second. With 2.5 the count passes from 2 to 3 without ever
// equalling the limit, so nothing fires.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ReplyAlarmTest,
    ::testing::Values(SeriesCase{"Five", 5, "ffffffsfffff", {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2}},
                      SeriesCase{"Zero", 0, "ffff", {0, 0, 0, 0}},
                      SeriesCase{"Negative", -1, "ff", {0, 0}},
                      SeriesCase{"Fraction", 2.5, "fffff", {0, 0, 0, 0, 0}},
                      SeriesCase{"One", 1, "ffsf", {1, 1, 1, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PingAlarm, QuotesTheSocketStatusAndPaintsBeforeTheBalloon)
{
    RecordingScreen screen;
    MonitorEngine engine(screen);
    engine.Settings().iPingLim = 2;
    const int i = AddMonitorRow(engine, QStringLiteral("192.168.7.7"), 1, {}, {}, false);
    engine.Table().SetCellText(i, Column::Status, QStringLiteral("已收到正确的回应包"));
    engine.Table().SetCellText(i, Column::PingErr, QStringLiteral("2"));
    // 99 can't be a real count here, so the later check for 0 also fails if the row is never
    // painted.
    size_t messagesWhenPainted = 99;
    screen.onSetColor = [&] { messagesWhenPainted = screen.messages.size(); };
    engine.CheckPingState(i);
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(messagesWhenPainted, 0u);
    EXPECT_EQ(screen.messages[0].first,
              QStringLiteral("IP:192.168.7.7\r\n状态:已收到正确的回应包"));
    EXPECT_EQ(screen.messages[0].second, QStringLiteral("注意:服务器PING异常"));
}

TEST(PingAlarm, MissingRowRaisesNothingEvenWithThresholdZero)
{
    RecordingScreen screen;
    MonitorEngine engine(screen);
    // With limits of 0, an absent row's count read as 0 would match the threshold; the table is
    // empty, so neither index has a row.
    engine.Settings().iPingLim = 0;
    engine.Settings().iReplyLim = 0;
    engine.CheckPingState(3);
    engine.CheckReplyState(0);
    EXPECT_TRUE(screen.messages.empty());
    EXPECT_EQ(screen.colorCalls, 0);
}

TEST(ColorBands, FollowTheLastProbeOfEachKindGreenOverRed)
{
    struct Case
    {
        QString replyTag, pingTag;
        RowBand band;
    };
    // Tags are matched exactly: "1 " with its trailing space gives no band.
    const Case cases[] = {
        {{}, {}, RowBand::None},
        {QStringLiteral("0"), QStringLiteral("0"), RowBand::None},
        {QStringLiteral("1"), QStringLiteral("0"), RowBand::Red},
        {QStringLiteral("0"), QStringLiteral("1"), RowBand::Green},
        {QStringLiteral("1"), QStringLiteral("1"), RowBand::Green},
        {QStringLiteral("1 "), {}, RowBand::None},
    };
    MonitorTable table;
    for (const Case &c : cases) {
        const int i = table.AppendRow(QStringLiteral("x"), true);
        table.SetCellTag(i, Column::ReplyErr, c.replyTag);
        table.SetCellTag(i, Column::PingErr, c.pingTag);
    }
    const std::vector<RowBand> bands = ComputeColorBands(table);
    ASSERT_EQ(bands.size(), std::size(cases));
    // Bands are indexed from 0 and rows from 1, so bands[0] belongs to row 1.
    for (size_t i = 0; i < bands.size(); ++i)
        EXPECT_EQ(bands[i], cases[i].band) << "row " << i + 1;
    EXPECT_TRUE(ComputeColorBands(MonitorTable()).empty());
}

} // namespace
