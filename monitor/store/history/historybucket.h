#pragma once

#include "store/history/historyrecord.h"

#include <optional>
#include <utility>
#include <vector>

// Results summed over a span of time: a bucket of the file, or one raw result (span 0).
struct HistoryBucket
{
    qint64 t = 0;    // start, Unix seconds
    qint64 span = 0; // seconds; 0 for a single result
    int ok = 0, wrong = 0, error = 0, timeout = 0, skipped = 0;
    int pinged = 0, lost = 0;
    std::optional<qint64> lostStatus; // the status of the last lost echo
    std::optional<qint64> sMin, sMed, sMax;
    std::optional<qint64> pMin, pMed, pMax;

    int probed() const { return ok + wrong + error + timeout; }
    int failed() const { return wrong + error + timeout; }
    // The most frequent outcome, failures first on a tie.
    SocketOutcome mainOutcome() const;
};

HistoryBucket BucketOf(const HistoryRecord &record);

// Sums results or buckets into one bucket; the median of buckets is the median of their
// medians, each weighing as many times as its bucket measured.
class BucketBuilder final
{
public:
    explicit BucketBuilder(qint64 start = 0, qint64 span = 0);
    void add(const HistoryBucket &part);
    bool empty() const { return m_parts == 0; }
    HistoryBucket finish();

private:
    HistoryBucket m_sum;
    int m_parts = 0;
    std::vector<std::pair<qint64, qint64>> m_socket, m_ping; // median, weight
    std::vector<qint64> m_socketMins, m_socketMaxes, m_pingMins, m_pingMaxes;
};

// Availability (share of correct replies among probes) and echo loss of a set of buckets.
struct HistorySummary
{
    int probed = 0, ok = 0, pinged = 0, lost = 0;
    std::optional<double> availability() const;
    std::optional<double> echoLoss() const;
    void add(const HistoryBucket &bucket);
};
