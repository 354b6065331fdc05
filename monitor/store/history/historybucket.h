#pragma once

#include "store/history/historyrecord.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

// A period of time, [from, to), in Unix seconds.
struct HistoryPeriod
{
    qint64 from = 0, to = 0;
    bool operator==(const HistoryPeriod &) const = default;
    // The smallest period that holds both.
    HistoryPeriod joined(const HistoryPeriod &other) const;
    qint64 seconds() const { return to - from; }
};

// Results summed over a span of time: a bucket of the file, or one raw result (span 0).
struct HistoryBucket
{
    qint64 t = 0;    // start, Unix seconds
    qint64 span = 0; // seconds; 0 for a single result
    // The times of the first and the last result in it (a single result: its time).
    qint64 first = 0, last = 0;
    int ok = 0, wrong = 0, error = 0, timeout = 0, skipped = 0;
    // Of the skipped runs, those that skipped the server because its previous run failed:
    // for availability they count as failed too.
    int skippedFailed = 0;
    // Echoes sent and lost (a run of one echo counts one).
    int pinged = 0, lost = 0;
    std::optional<qint64> lostStatus; // the status of the last run whose echoes were all lost
    std::optional<qint64> sMin, sMed, sMax;
    std::optional<qint64> pMin, pMed, pMax;
    // The runs in it that sent several echoes: their echoes and spread; none without such.
    std::optional<EchoSpread> echoes;

    int probed() const { return ok + wrong + error + timeout; }
    int failed() const { return wrong + error + timeout; }
    // The runs that count for availability: the probes and the runs skipped after a failure.
    int counted() const { return probed() + skippedFailed; }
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
    // Weight of each median value: times in ms repeat, so the maps stay small however many
    // buckets are summed (a year of a report's servers).
    std::map<qint64, qint64> m_socket, m_ping;
    // The same for the spread's quartiles and median, in µs.
    std::map<qint64, qint64> m_q1, m_echoMed, m_q3;
    void addEchoes(const EchoSpread &part);
};

// Availability (share of correct replies among the runs that count: probes, and runs
// skipped after a failure) and echo loss of a set of buckets, with the number of runs
// behind each and the period the data really covers.
struct HistorySummary
{
    int probed = 0, ok = 0, pinged = 0, lost = 0;
    int runs = 0; // the runs availability is taken over
    // From the first result to the last; none without records. Shorter than the range
    // asked for where the history is younger or has a gap at an end.
    std::optional<HistoryPeriod> data;
    std::optional<double> availability() const;
    std::optional<double> echoLoss() const;
    void add(const HistoryBucket &bucket);
};
