#pragma once

#include "service/prometheustext.h"

#include <QList>
#include <QtGlobal>
#include <array>

// Every answered echo's round trip of one server since the monitor started, counted into
// the buckets of the histogram qorvinmon_ping_round_trip_seconds (100 µs to 5 s), so that
// histogram_quantile() gives any quantile over any window.
class PingRoundTripHistogram
{
public:
    // Upper bounds of the buckets in microseconds; +Inf follows.
    static constexpr std::array<qint64, 15> BoundsUs{100,    250,    500,     1000,    2500,
                                                     5000,   10000,  25000,   50000,   100000,
                                                     250000, 500000, 1000000, 2500000, 5000000};

    void add(const QList<qint64> &roundTripsUs);

    // Starts the family; then each server's samples with its labels.
    static void writeFamily(PrometheusText &text);
    void writeSamples(PrometheusText &text, const PrometheusText::Labels &labels) const;

private:
    std::array<qint64, BoundsUs.size() + 1> m_counts{}; // per bucket, not cumulative
    qint64 m_sumUs = 0;
};
