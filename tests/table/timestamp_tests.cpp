/*
 * Checks clock stamps of the form hour:minute:second.milliseconds: the difference between two of
 * them, their formatting from a QTime, and the stamp of the current time. A table pins down the
 * difference for chosen texts, and a round trip then feeds formatted stamps back into it. The
 * stamps carry no date, so a span across midnight looks negative and falls under the rule for
 * negative differences.
 */
#include "table/timestamp.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

QString digits(int count, char digit)
{
    return QString(count, QLatin1Char(digit));
}

struct DiffCase
{
    const char *name;
    QString time1;
    QString time2;
    // Empty when a text is no stamp or the result is too large for a double. A negative difference
    // is not a failure and gives 100 instead.
    std::optional<double> diff;
};

void PrintTo(const DiffCase &c, std::ostream *os)
{
    *os << c.name;
}

class TimeDiffTest : public ::testing::TestWithParam<DiffCase>
{
};

TEST_P(TimeDiffTest, MillisecondsFromFirstToSecond)
{
    const DiffCase &c = GetParam();
    // There is no tolerance here: the result has to be exactly the expected whole number of
    // milliseconds.
    EXPECT_EQ(TimeDiff(c.time1, c.time2), c.diff)
        << c.time1.toStdString() << " -> " << c.time2.toStdString();
}

// The result is rounded down, so a difference that binary fractions leave just under 200 becomes
// 199. Each text needs at least two colons; parts after the third are ignored, and a part without
// a number counts as 0. In the overflow rows the number itself still fits a double, but converting
// about 1e307 hours or seconds to milliseconds does not.
INSTANTIATE_TEST_SUITE_P(
    Stamps, TimeDiffTest,
    ::testing::Values(
        DiffCase{"WithinASecond", u"10:20:30.005"_qs, u"10:20:30.123"_qs, 118},
        DiffCase{"AcrossTheHour", u"10:59:59.900"_qs, u"11:0:0.100"_qs, 200},
        DiffCase{"WholeSecond", u"12:0:0.250"_qs, u"12:0:1.250"_qs, 1000},
        DiffCase{"WholeDay", u"0:0:0.000"_qs, u"23:59:59.999"_qs, 86399999},
        DiffCase{"SameStamp", u"10:0:0.000"_qs, u"10:0:0.000"_qs, 0},
        DiffCase{"AcrossMidnightIs100", u"23:59:59.000"_qs, u"0:0:1.000"_qs, 100},
        DiffCase{"NegativeIs100", u"10:0:0.500"_qs, u"10:0:0.000"_qs, 100},
        DiffCase{"OneMillisecondBackIs100", u"10:0:0.001"_qs, u"10:0:0.000"_qs, 100},
        DiffCase{"FloorFallsOneBelow", u"1:2:3.100"_qs, u"1:2:3.300"_qs, 199},
        DiffCase{"FloorFallsOneBelowAcrossMinute", u"9:5:59.990"_qs, u"9:6:0.010"_qs, 19},
        DiffCase{"ExtraPartsIgnored", u"10:20:30.005:99"_qs, u"10:20:30.123:0:7"_qs, 118},
        DiffCase{"PartsReadByLeadingNumber", u" 10: 20:30.005"_qs, u"10:20:30.123ms"_qs, 118},
        DiffCase{"PartsWithoutNumberAreZero", u"a:b:c"_qs, u"0:0:1"_qs, 1000},
        DiffCase{"EmptyPartsAreZero", u"::"_qs, u"::2.5"_qs, 2500},
        DiffCase{"FirstHasOneColon", u"10:20"_qs, u"10:20:30.123"_qs, std::nullopt},
        DiffCase{"SecondHasOneColon", u"10:20:30.005"_qs, u"10:20"_qs, std::nullopt},
        DiffCase{"ReplyTimeResultIsNoStamp", u"118ms"_qs, u"10:20:30.123"_qs, std::nullopt},
        DiffCase{"TimeOutTextIsNoStamp", u"10:20:30.005"_qs, u"超过1000ms"_qs, std::nullopt},
        DiffCase{"BothEmpty", QString(), QString(), std::nullopt},
        DiffCase{"HoursOverflow", u"0:0:0"_qs, digits(307, '9') + u":0:0"_qs, std::nullopt},
        DiffCase{"MillisecondsOverflow", u"0:0:0"_qs, u"0:0:1"_qs + digits(307, '0'),
                 std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TimeDiffRoundTrip, FormattedStampsGiveTheExactDifferenceOrOneBelow)
{
    // Even the latest start, 22:10:00.100, plus the longest step of 3600005 ms ends at
    // 23:10:00.105. No pair crosses midnight, where the result would be 100.
    const QTime starts[] = {QTime(0, 0, 0, 0), QTime(9, 5, 3, 7), QTime(13, 59, 59, 999),
                            QTime(22, 10, 0, 100)};
    const int steps[] = {0, 1, 7, 118, 999, 1000, 61001, 3600000 + 5};
    for (const QTime &start : starts) {
        for (const int step : steps) {
            const QTime end = start.addMSecs(step);
            const auto diff = TimeDiff(FormatStamp(start), FormatStamp(end));
            ASSERT_TRUE(diff.has_value());
            // One below is accepted because of the rounding down; one above would be an error.
            EXPECT_TRUE(*diff == step || *diff == step - 1)
                << FormatStamp(start).toStdString() << " -> " << FormatStamp(end).toStdString()
                << " gave " << *diff;
        }
    }
}

TEST(FormatStamp, NoLeadingZerosExceptThreeMillisecondDigits)
{
    // The milliseconds are a decimal fraction of the second, so 7 ms needs its zeros: ".007" reads
    // back as 7 ms, while ".7" would mean 700 ms.
    const std::pair<QTime, const char *> cases[] = {
        {QTime(9, 5, 3, 7), "9:5:3.007"},     {QTime(23, 59, 59, 999), "23:59:59.999"},
        {QTime(0, 0, 0, 0), "0:0:0.000"},     {QTime(12, 30, 0, 50), "12:30:0.050"},
        {QTime(10, 0, 0, 100), "10:0:0.100"},
    };
    for (const auto &[time, text] : cases)
        EXPECT_EQ(FormatStamp(time), QString::fromLatin1(text));
}

TEST(NowStamp, IsTheLocalClockAsAStamp)
{
    static const QRegularExpression format(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\.(\\d{3})$"));
    // The clock is read on both sides of the call, so the stamp can be bounded without knowing the
    // exact time.
    const QTime before = QTime::currentTime();
    const QString stamp = NowStamp();
    const QTime after = QTime::currentTime();

    EXPECT_EQ(stamp.count(u':'), 2) << stamp.toStdString();
    const QRegularExpressionMatch match = format.match(stamp);
    ASSERT_TRUE(match.hasMatch()) << stamp.toStdString();
    for (int part = 1; part <= 3; ++part) {
        const QString number = match.captured(part);
        // A lone "0" is allowed, but "05" is not.
        EXPECT_TRUE(number == u"0" || !number.startsWith(u'0')) << stamp.toStdString();
    }
    const QTime read(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt(), match.captured(4).toInt());
    // The pattern would let values such as 99 through; a QTime built from them is invalid.
    ASSERT_TRUE(read.isValid()) << stamp.toStdString();
    // After midnight the later reading is the smaller one and the bounds below mean nothing. The
    // checks of the format have already run by then.
    if (after < before)
        GTEST_SKIP() << "the clock passed midnight during the test";
    EXPECT_LE(before, read);
    EXPECT_LE(read, after);
}

} // namespace
