/*
 * Computes ping averages and loss percentages from running figures, without keeping single
 * samples.
 */
#include "engine/pingstats.h"

#include "table/numerictext.h"

#include <cmath>

std::optional<qint16> NextPingAverage(qint16 average, qint64 k, quint32 roundTripTime)
{
    if (k <= 0)
        return std::nullopt;
    // The old mean stands for k - 1 echoes: average 20, k 3 and a 50 ms echo give (40 + 50) / 3 =
    // 30.
    const qint64 total = qint64(average) * (k - 1) + qint64(roundTripTime);
    return RoundToInt16(double(total) / double(k));
}

std::optional<double> PingLossPercent(qint16 failures, int rounds)
{
    if (rounds == 0)
        return std::nullopt;
    const double percent = std::floor(double(failures) / rounds * 100);
    if (!std::isfinite(percent))
        return std::nullopt;
    return percent;
}
