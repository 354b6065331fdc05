#include "engine/pingstats.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(PingAverage, RunningMeanRoundsHalvesToEvenAndKeepsTheOldValueOnFailure)
{
    struct Case
    {
        qint16 average;
        qint64 k;
        quint32 rtt;
        std::optional<qint16> expected;
    };
    // The mean is (average * (k - 1) + rtt) / k, so {10, 3, 1} gives (20 + 1) / 3 = 7. A k below 1
    // or a mean beyond qint16 gives none.
    const Case cases[] = {
        {0, 1, 12, 12}, // first success
        {12, 2, 0, 6},  // (12 + 0) / 2
        {1, 2, 0, 0},   // 0.5 goes to the even 0
        {3, 2, 0, 2},   // 1.5 goes to the even 2
        {5, 2, 0, 2},   // 2.5 goes to the even 2
        {10, 3, 1, 7},  // 21 / 3
        {0, 0, 5, std::nullopt},
        {0, -1, 5, std::nullopt},
        {32767, 2, 40000, std::nullopt}, // 36383.5 does not fit
        {32767, 1, 32767, 32767},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextPingAverage(c.average, c.k, c.rtt), c.expected)
            << c.average << " " << c.k << " " << c.rtt;
}

TEST(PingLoss, FlooredPercentOfTheRuns)
{
    struct Case
    {
        qint16 failures;
        int rounds;
        std::optional<double> expected;
    };
    // 2 failures in 3 runs are 66.67 percent, floored to 66; zero runs leave nothing to divide by.
    const Case cases[] = {{0, 1, 0},   {1, 2, 50}, {1, 3, 33},           {2, 3, 66},
                          {5, 5, 100}, {1, 5, 20}, {0, 0, std::nullopt}, {3, 0, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(PingLossPercent(c.failures, c.rounds), c.expected)
            << c.failures << "/" << c.rounds;
}

} // namespace

namespace {

// Figures of one run's echoes, round trips given in send order.
TEST(EchoFigures, MinMedianMaxAndJitterOfTheAnsweredEchoes)
{
    struct Case
    {
        const char *name;
        int sent;
        QList<qint64> roundTripsUs;
        EchoFigures expected;
    };
    const Case cases[] = {
        {"none answered", 5, {}, {5, 0, {}, {}, {}, {}}},
        {"one answered", 1, {37}, {1, 1, 37, 37, 37, {}}},
        {"odd count", 5, {300, 100, 500, 200, 400}, {5, 5, 100, 300, 500, 275}},
        // One lost: jitter over the answered ones, |20-10| and |13-20|: 17 / 2 rounded down.
        {"one lost", 4, {10, 20, 13}, {4, 3, 10, 13, 20, 8}},
        // The mean of the middle two, rounded down.
        {"even count rounds down", 2, {10, 13}, {2, 2, 10, 11, 13, 3}},
        // Jitter follows the send order, not the sorted order: sorted it would be 100.
        {"alternating", 4, {100, 400, 200, 300}, {4, 4, 100, 250, 400, 200}},
        {"steady", 3, {50, 50, 50}, {3, 3, 50, 50, 50, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EchoRun run;
        run.asked = c.sent;
        run.sent = c.sent;
        run.roundTripsUs = c.roundTripsUs;
        const EchoFigures got = FiguresOf(run);
        EXPECT_EQ(got.sent, c.expected.sent);
        EXPECT_EQ(got.received, c.expected.received);
        EXPECT_EQ(got.minUs, c.expected.minUs);
        EXPECT_EQ(got.medianUs, c.expected.medianUs);
        EXPECT_EQ(got.maxUs, c.expected.maxUs);
        EXPECT_EQ(got.jitterUs, c.expected.jitterUs);
        QList<qint64> sorted = c.roundTripsUs;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(SortedRoundTrips(run), sorted);
    }
}

TEST(EchoFigures, TextGivesMillisecondsToTheMicrosecond)
{
    EchoRun run;
    run.sent = 5;
    run.roundTripsUs = {1500, 37, 12000, 250};
    EXPECT_EQ(EchoFiguresText(FiguresOf(run)),
              QStringLiteral("回应 4/5  最小 0.037 ms  中位 0.875 ms  最大 12.000 ms  "
                             "抖动 8.392 ms"));
    run.roundTripsUs.clear();
    EXPECT_EQ(EchoFiguresText(FiguresOf(run)), QStringLiteral("回应 0/5"));
}

TEST(EchoLoss, FlooredPercentOfTheEchoesSent)
{
    struct Case
    {
        qint64 lost, sent;
        std::optional<double> expected;
    };
    const Case cases[] = {{0, 5, 0},   {1, 5, 20},  {1, 3, 33},           {2, 3, 66},
                          {5, 5, 100}, {7, 40, 17}, {0, 0, std::nullopt}, {1, 0, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(EchoLossPercent(c.lost, c.sent), c.expected) << c.lost << "/" << c.sent;
}

} // namespace
