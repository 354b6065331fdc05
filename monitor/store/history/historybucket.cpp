/*
 * Turns history records into buckets and merges buckets into larger ones or into summary figures.
 * BucketOf() makes a bucket of span 0 from one record; BucketBuilder::add() takes such buckets or
 * longer ones, sums counts and extremes straight into m_sum, and collects medians in weighted maps
 * that finish() resolves at the end. HistorySummary::add() keeps counts and the covered period
 * only, from which the percentages are computed on request.
 */
#include "store/history/historybucket.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace {

// The median of values that each stand for `weight` results: the value at which the
// results below it stop being the majority (for single results, the upper middle one).
std::optional<qint64> weightedMedian(const std::map<qint64, qint64> &values)
{
    if (values.empty())
        return std::nullopt;
    qint64 total = 0;
    for (const auto &value : values)
        total += value.second;
    qint64 below = 0;
    for (const auto &[value, weight] : values) {
        below += weight;
        // Strictly more than half: for 10 and 20 with weight 1 each, 2 * 1 > 2 fails at 10, so 20
        // is returned; with weight 3 on the 10, 2 * 3 > 4 already holds there.
        if (2 * below > total)
            return value;
    }
    // Not reached while the weights are positive, as keepMedian() makes them: at the last value,
    // below equals total.
    return values.rbegin()->first;
}

void keepMedian(std::map<qint64, qint64> &into, const std::optional<qint64> &value, qint64 weight)
{
    // A value that is present counts at least once, even when its weight comes out as 0.
    if (value)
        into[*value] += std::max<qint64>(weight, 1);
}

void keepMin(std::optional<qint64> &into, const std::optional<qint64> &value)
{
    if (value && (!into || *value < *into))
        into = value;
}

void keepMax(std::optional<qint64> &into, const std::optional<qint64> &value)
{
    if (value && (!into || *value > *into))
        into = value;
}

} // namespace

SocketOutcome HistoryBucket::mainOutcome() const
{
    // The order decides ties, since only a strictly larger count replaces the best so far: 2
    // timeouts and 2 correct replies give Timeout. A bucket with all counts at 0 gives Timeout
    // too.
    const std::array<std::pair<int, SocketOutcome>, 5> counts{{
        {timeout, SocketOutcome::Timeout},
        {error, SocketOutcome::Error},
        {wrong, SocketOutcome::WrongReply},
        {ok, SocketOutcome::Ok},
        {skipped, SocketOutcome::NotProbed},
    }};
    auto best = counts[0];
    for (const auto &count : counts)
        if (count.first > best.first)
            best = count;
    return best.second;
}

HistoryBucket BucketOf(const HistoryRecord &record)
{
    HistoryBucket bucket;
    // The span stays 0, by which BucketBuilder::add() recognises a single result.
    bucket.t = bucket.first = bucket.last = record.t;
    switch (record.socket) {
    case SocketOutcome::Ok:
        bucket.ok = 1;
        break;
    case SocketOutcome::WrongReply:
        bucket.wrong = 1;
        break;
    case SocketOutcome::Error:
        bucket.error = 1;
        break;
    case SocketOutcome::Timeout:
        bucket.timeout = 1;
        break;
    case SocketOutcome::NotProbed:
        bucket.skipped = 1;
        bucket.skippedFailed = record.afterFailure ? 1 : 0;
        break;
    }
    bucket.sMin = bucket.sMed = bucket.sMax = record.socketMs;
    bucket.pMin = bucket.pMed = bucket.pMax = record.pingMs;
    if (record.pingStatus) {
        bucket.pinged = 1;
        if (!record.pingMs) {
            bucket.lost = 1;
            bucket.lostStatus = record.pingStatus;
        }
    }
    // Several echoes: loss counts echoes, the band reaches from the fastest to the slowest.
    if (record.pingStatus && record.echoes) {
        bucket.echoes = record.echoes;
        bucket.pinged = record.echoes->sent;
        bucket.lost = record.echoes->lost();
        if (record.echoes->received > 0) {
            // Microseconds to the nearest millisecond: 1499 becomes 1, 1500 becomes 2. The median
            // stays the record's own pingMs.
            bucket.pMin = (record.echoes->min + 500) / 1000;
            bucket.pMax = (record.echoes->max + 500) / 1000;
        }
    }
    return bucket;
}

BucketBuilder::BucketBuilder(qint64 start, qint64 span)
{
    m_sum.t = start;
    m_sum.span = span;
}

void BucketBuilder::add(const HistoryBucket &part)
{
    // The first part sets both times; otherwise the initial 0 would win every std::min() below.
    if (m_parts++ == 0) {
        m_sum.first = part.first;
        m_sum.last = part.last;
    }
    m_sum.first = std::min(m_sum.first, part.first);
    m_sum.last = std::max(m_sum.last, part.last);
    m_sum.ok += part.ok;
    m_sum.wrong += part.wrong;
    m_sum.error += part.error;
    m_sum.timeout += part.timeout;
    m_sum.skipped += part.skipped;
    m_sum.skippedFailed += part.skippedFailed;
    m_sum.pinged += part.pinged;
    m_sum.lost += part.lost;
    // The latest part added wins, so parts must come in time order for this to be the status of
    // the last lost run.
    if (part.lostStatus)
        m_sum.lostStatus = part.lostStatus;
    // A bucket's median stands for every time measured in it: the socket time of each reply
    // and the time of each echo answered.
    const bool single = part.span == 0;
    keepMedian(m_socket, part.sMed, single ? 1 : part.ok + part.wrong);
    keepMedian(m_ping, part.pMed, single ? 1 : part.pinged - part.lost);
    keepMin(m_sum.sMin, part.sMin);
    keepMax(m_sum.sMax, part.sMax);
    keepMin(m_sum.pMin, part.pMin);
    keepMax(m_sum.pMax, part.pMax);
    if (part.echoes)
        addEchoes(*part.echoes);
}

void BucketBuilder::addEchoes(const EchoSpread &part)
{
    EchoSpread &sum = m_sum.echoes ? *m_sum.echoes : m_sum.echoes.emplace();
    if (part.received > 0) {
        // sum.received still holds the count before this part, so 0 means no extremes are kept
        // yet; it must be increased only after this test.
        sum.min = sum.received > 0 ? std::min(sum.min, part.min) : part.min;
        sum.max = sum.received > 0 ? std::max(sum.max, part.max) : part.max;
        keepMedian(m_q1, part.q1, part.received);
        keepMedian(m_echoMed, part.med, part.received);
        keepMedian(m_q3, part.q3, part.received);
    }
    sum.sent += part.sent;
    sum.received += part.received;
}

HistoryBucket BucketBuilder::finish()
{
    // Works on a copy, so the builder keeps its sums and maps and can take further parts.
    HistoryBucket bucket = m_sum;
    bucket.sMed = weightedMedian(m_socket);
    bucket.pMed = weightedMedian(m_ping);
    // Echoes answered mean that addEchoes() filled all three maps, so the medians dereferenced
    // here exist.
    if (bucket.echoes && bucket.echoes->received > 0) {
        bucket.echoes->q1 = *weightedMedian(m_q1);
        bucket.echoes->med = *weightedMedian(m_echoMed);
        bucket.echoes->q3 = *weightedMedian(m_q3);
    }
    return bucket;
}

HistoryPeriod HistoryPeriod::joined(const HistoryPeriod &other) const
{
    // A gap between the two is covered as well: [0, 10) and [20, 30) give [0, 30).
    return {std::min(from, other.from), std::max(to, other.to)};
}

std::optional<double> HistorySummary::availability() const
{
    if (runs == 0)
        return std::nullopt;
    // With 8 correct replies, 1 timeout and 1 run skipped after a failure, runs is 10 and the
    // result 80.
    return 100.0 * ok / runs;
}

std::optional<double> HistorySummary::echoLoss() const
{
    if (pinged == 0)
        return std::nullopt;
    return 100.0 * lost / pinged;
}

void HistorySummary::add(const HistoryBucket &bucket)
{
    probed += bucket.probed();
    runs += bucket.counted();
    ok += bucket.ok;
    // Ends at the time of the last result itself, so a single result gives a period of 0 seconds.
    // The bucket must hold a result: first and last left at 0 would pull the period back to 0.
    const HistoryPeriod part{bucket.first, bucket.last};
    data = data ? data->joined(part) : part;
    pinged += bucket.pinged;
    lost += bucket.lost;
}
