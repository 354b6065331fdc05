/*
 * Pins down the running ping average and the loss percentage with tables of inputs and results,
 * where nullopt means that no value can be given.
 */
#include "engine/pingstats.h"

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
