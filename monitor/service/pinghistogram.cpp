/*
 * Sorts round trips into buckets and writes them as a Prometheus histogram. Each echo raises one
 * bucket's count; the running totals the format wants are formed only when the samples are
 * written.
 */
#include "service/pinghistogram.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char Name[] = "qorvinmon_ping_round_trip_seconds";
constexpr char Buckets[] = "qorvinmon_ping_round_trip_seconds_bucket";
constexpr char Sum[] = "qorvinmon_ping_round_trip_seconds_sum";
constexpr char Count[] = "qorvinmon_ping_round_trip_seconds_count";
// The bounds as the le label writes them, in seconds, plainly (never 1e-04), the same at
// every scrape.
constexpr const char *BoundTexts[] = {"0.0001", "0.00025", "0.0005", "0.001", "0.0025", "0.005",
                                      "0.01",   "0.025",   "0.05",   "0.1",   "0.25",   "0.5",
                                      "1",      "2.5",     "5",      "+Inf"};
// The texts are matched to BoundsUs by position, so a bound added or moved there needs the same
// change here; this catches only a differing count.
static_assert(std::size(BoundTexts) == PingRoundTripHistogram::BoundsUs.size() + 1);

} // namespace

void PingRoundTripHistogram::add(const QList<qint64> &roundTripsUs)
{
    for (const qint64 us : roundTripsUs) {
        // The first bucket whose bound the round trip does not exceed (le: at or below).
        const auto bound = std::lower_bound(BoundsUs.begin(), BoundsUs.end(), us);
        // 250 µs lands in index 1 and 251 µs in index 2; above 5000000 the search returns end(),
        // index 15, the +Inf bucket.
        ++m_counts[size_t(bound - BoundsUs.begin())];
        m_sumUs += us;
    }
}

void PingRoundTripHistogram::writeFamily(PrometheusText &text)
{
    text.Family(Name, "histogram", "Round trips of the answered echoes since the monitor started");
}

void PingRoundTripHistogram::writeSamples(PrometheusText &text,
                                          const PrometheusText::Labels &labels) const
{
    PrometheusText::Labels bucket = labels;
    bucket.emplace_back("le", QString());
    qint64 cumulative = 0;
    for (size_t i = 0; i < m_counts.size(); ++i) {
        cumulative += m_counts[i];
        bucket.back().second = QString::fromLatin1(BoundTexts[i]);
        text.Sample(Buckets, bucket, double(cumulative));
    }
    text.Sample(Sum, labels, double(m_sumUs) / 1e6);
    // After the loop cumulative includes +Inf, so the count equals the last bucket, as the format
    // requires.
    text.Sample(Count, labels, double(cumulative));
}
