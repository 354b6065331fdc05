/*
 * Exercises IsoTime and ManualClock around Berlin's clock changes, where local time skips or
 * repeats an hour. Expected instants are written as UTC text and turned into epoch seconds by one
 * helper, so a table row can be checked without doing zone arithmetic in the test. The same Berlin
 * zone is passed to parsing, formatting and flooring, and the last test combines a clock with
 * formatting to show wall time and monotonic time parting.
 */
#include "table/isotime.h"

#include "manualclock.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone Berlin("Europe/Berlin");

qint64 utc(const char *text)
{
    // The Z suffix makes Qt read the text as UTC, so the result does not depend on the zone of the
    // machine running the tests.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch();
}

struct ParseCase
{
    const char *text;
    const char *utcExpected; // nullptr: refused
};

// Berlin leaves out 02:00-03:00 on 2026-03-29 and has 02:00-03:00 twice on 2026-10-25.
const ParseCase ParseCases[] = {
    {"2026-03-29", "2026-03-28T23:00:00Z"},
    {"2026-03-29T08:00", "2026-03-29T06:00:00Z"},
    {"2026-03-29T08:00:30", "2026-03-29T06:00:30Z"},
    {"2026-03-29T08:00:30.5", "2026-03-29T06:00:30Z"},
    {"2026-03-29T08:00:00+08:00", "2026-03-29T00:00:00Z"},
    {"2026-03-29T08:00:00+0800", "2026-03-29T00:00:00Z"},
    {"2026-03-29T08:00:00-05", "2026-03-29T13:00:00Z"},
    {"2026-03-29T08:00:00Z", "2026-03-29T08:00:00Z"},
    {"2026-03-29T01:59:59", "2026-03-29T00:59:59Z"},
    {"2026-03-29T03:00:00", "2026-03-29T01:00:00Z"},
    {"2026-03-29T02:45:00+01:00", "2026-03-29T01:45:00Z"},
    {"2026-03-29T02:45:00", nullptr},
    {"2026-03-29T02:00", nullptr},
    {"2026-03-29Tnonsense", nullptr},
    {"2026-03-29T25:00:00", nullptr},
    {"2026-03-29T8:00", nullptr},
    {"2026-03-29 02:45:00", nullptr},
    {"2026-02-30", nullptr},
    {"2026-3-29", nullptr},
    {"2026-03-29T08:00:00+25:00", nullptr},
    {"2026-03-29T08:60", nullptr},
    {"", nullptr},
    {"now", nullptr},
};

TEST(IsoTimeTest, ParsesStrictlyAndRefusesSkippedLocalTimes)
{
    for (const ParseCase &c : ParseCases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> time = IsoTime::parse(QString::fromLatin1(c.text), Berlin);
        // A refused text must give an empty optional, and the loop moves on because there is no
        // time to compare.
        if (c.utcExpected == nullptr) {
            EXPECT_FALSE(time.has_value());
            continue;
        }
        ASSERT_TRUE(time.has_value());
        // The comparison is in whole seconds, so the case ending in 30.5 checks that the fraction
        // is accepted, not what becomes of it.
        EXPECT_EQ(time->toSecsSinceEpoch(), utc(c.utcExpected));
    }
}

TEST(IsoTimeTest, RepeatedLocalHourReadsAsItsFirstPass)
{
    // 02:30 happens twice on 2026-10-25 in Berlin; without an offset it is the first one
    // (still summer time), with an offset either can be named.
    EXPECT_EQ(IsoTime::parse(QStringLiteral("2026-10-25T02:30"), Berlin)->toSecsSinceEpoch(),
              utc("2026-10-25T00:30:00Z"));
    // At +01:00 the same wall time is the second pass, one hour later: 02:30 minus 1 hour is 01:30
    // UTC, against 00:30 UTC for the first pass at +02:00.
    EXPECT_EQ(IsoTime::parse(QStringLiteral("2026-10-25T02:30+01:00"), Berlin)->toSecsSinceEpoch(),
              utc("2026-10-25T01:30:00Z"));
}

TEST(IsoTimeTest, FormatsWithTheNumericOffsetEverywhere)
{
    const QDateTime t =
        QDateTime::fromSecsSinceEpoch(utc("2026-07-01T10:00:00Z"), Qt::UTC).addMSecs(42);
    // The 42 ms are dropped by the default precision and appear as .042, padded to three digits,
    // only when milliseconds are requested.
    EXPECT_EQ(IsoTime::format(t), QStringLiteral("2026-07-01T10:00:00+00:00"));
    EXPECT_EQ(IsoTime::format(t, IsoTime::Precision::Milliseconds),
              QStringLiteral("2026-07-01T10:00:00.042+00:00"));
    EXPECT_EQ(IsoTime::format(t.toTimeZone(Berlin)), QStringLiteral("2026-07-01T12:00:00+02:00"));
    // A negative offset that is not a whole hour: 10:00 UTC minus 2:30 is 07:30.
    EXPECT_EQ(IsoTime::format(t.toTimeZone(QTimeZone("America/St_Johns"))),
              QStringLiteral("2026-07-01T07:30:00-02:30"));
    // An invalid time formats as empty text.
    EXPECT_EQ(IsoTime::format(QDateTime()), QString());
}

TEST(IsoTimeTest, FormattedTimesReadBackToTheSameInstant)
{
    // The two October instants both show 02:30 in Berlin, so only the written offset (+02:00, then
    // +01:00) lets them read back as different instants.
    for (const char *text : {"2026-03-29T01:30:00Z", "2026-10-25T00:30:00Z", "2026-10-25T01:30:00Z",
                             "1999-12-31T23:59:59Z"}) {
        SCOPED_TRACE(text);
        const QDateTime t = QDateTime::fromSecsSinceEpoch(utc(text), Berlin);
        EXPECT_EQ(IsoTime::parse(IsoTime::format(t), Berlin)->toSecsSinceEpoch(), utc(text));
    }
}

struct FloorCase
{
    const char *at;
    const char *hour;
    const char *day;
};

// Local floors in Berlin across both changes: the March day is 23 hours long, the October
// day 25, and the repeated hour floors to its own pass.
const FloorCase LocalFloors[] = {
    {"2026-03-29T00:30:00Z", "2026-03-29T00:00:00Z", "2026-03-28T23:00:00Z"},
    {"2026-03-29T01:10:00Z", "2026-03-29T01:00:00Z", "2026-03-28T23:00:00Z"},
    {"2026-03-29T21:59:59Z", "2026-03-29T21:00:00Z", "2026-03-28T23:00:00Z"},
    {"2026-03-29T23:00:00Z", "2026-03-29T23:00:00Z", "2026-03-29T22:00:00Z"},
    {"2026-10-25T00:45:00Z", "2026-10-25T00:00:00Z", "2026-10-24T22:00:00Z"},
    {"2026-10-25T01:45:00Z", "2026-10-25T01:00:00Z", "2026-10-24T22:00:00Z"},
    {"2026-10-25T22:59:00Z", "2026-10-25T22:00:00Z", "2026-10-24T22:00:00Z"},
    {"2026-10-25T23:00:00Z", "2026-10-25T23:00:00Z", "2026-10-25T23:00:00Z"},
};

TEST(IsoTimeTest, FloorsToLocalHoursAndDaysAcrossDstChanges)
{
    for (const FloorCase &c : LocalFloors) {
        SCOPED_TRACE(c.at);
        // For 01:45 UTC on 2026-10-25, Berlin shows 02:45 in the second pass; the floor is 01:00
        // UTC, not the first pass's 00:00 UTC.
        EXPECT_EQ(IsoTime::floorToHourLocal(utc(c.at), Berlin), utc(c.hour));
        EXPECT_EQ(IsoTime::floorToDayLocal(utc(c.at), Berlin), utc(c.day));
    }
    // India is half an hour off UTC: its hours start at half past in UTC.
    EXPECT_EQ(IsoTime::floorToHourLocal(utc("2026-01-01T10:10:00Z"), QTimeZone("Asia/Kolkata")),
              utc("2026-01-01T09:30:00Z"));
}

TEST(IsoTimeTest, FloorsToUtcHoursAndDaysBeforeAndAfterTheEpoch)
{
    EXPECT_EQ(IsoTime::floorToHourUtc(utc("2026-03-29T02:59:59Z")), utc("2026-03-29T02:00:00Z"));
    EXPECT_EQ(IsoTime::floorToDayUtc(utc("2026-03-29T23:59:59Z")), utc("2026-03-29T00:00:00Z"));
    // One second before the epoch belongs to the hour that began at -3600; division that truncates
    // toward zero would give 0 instead.
    EXPECT_EQ(IsoTime::floorToHourUtc(-1), -3600);
    EXPECT_EQ(IsoTime::floorToDayUtc(-1), -86400);
    EXPECT_EQ(IsoTime::floorToDayUtc(0), 0);
}

TEST(ClockTest, AWallClockSteppedBackLeavesTheMonotonicClockGoingOn)
{
    // Starts at 02:59 Berlin summer time, so the two minutes added next cross the autumn change
    // and the wall clock reads 02:01 at +01:00.
    ManualClock clock(QDateTime::fromSecsSinceEpoch(utc("2026-10-25T00:59:00Z"), Qt::UTC));
    const qint64 startMs = clock.monotonicMs();
    clock.advanceMs(120'000);
    EXPECT_EQ(IsoTime::format(clock.now().toTimeZone(Berlin)),
              QStringLiteral("2026-10-25T02:01:00+01:00"));
    // Setting the wall time back an hour returns to the first 02:01, at +02:00, and must not touch
    // the monotonic count.
    clock.setWallTime(clock.now().addSecs(-3600));
    clock.advanceMs(1'000);
    // Only the two advances count: 120,000 + 1,000 ms.
    EXPECT_EQ(clock.monotonicMs() - startMs, 121'000);
    EXPECT_EQ(IsoTime::format(clock.now().toTimeZone(Berlin)),
              QStringLiteral("2026-10-25T02:01:01+02:00"));
    EXPECT_GE(Clock::system().monotonicMs(), 0);
}

} // namespace
