#pragma once

#include "store/history/historybucket.h"
#include "store/history/historyfile.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class HistoryStatement;

// A server as the history file last saw it.
struct HistoryServer
{
    int id = 0;
    QString name, address;
    int port = 0;
};

// A change of a server between healthy and failing.
struct HistoryChange
{
    qint64 t = 0;
    bool failing = false;
};

// The records read for a range and the period they cover. A bucket's results cannot be
// split, so where an end of the range falls inside a bucket whose results are no longer
// kept one by one, the bucket counts whole and the period reaches out to its edge; else
// the period is the range itself.
struct HistoryCover
{
    std::vector<HistoryBucket> records;
    HistoryPeriod period;
    // Availability and echo loss of the records, with the runs behind them and the
    // period their data really covers.
    HistorySummary summary() const;
};

// One server's sums over a range, as the availability report lists them.
struct HistoryServerSums
{
    int server = 0;
    HistorySummary summary;
    HistoryBucket total; // every record summed: counts, medians, min and max
};

// Every server's sums over a range and the period they cover (as HistoryCover's).
struct HistorySums
{
    std::vector<HistoryServerSums> servers; // by server ID; servers without records left out
    HistoryPeriod period;
};

// Reads a history file (the writer may be writing it meanwhile: WAL readers see the last
// committed run). Each read of a range is one read transaction; hold a Snapshot to make
// several reads see the same state of the file.
class HistoryReader final
{
public:
    // Opens for reading only; error() says why when it fails.
    bool open(const QString &path);
    // Why opening failed, else why a read failed (a damaged page), else empty.
    const QString &error() const
    {
        return m_connection.error.isEmpty() ? m_readError : m_connection.error;
    }
    // A read stopped on an error: what was read since is incomplete.
    bool readFailed() const { return !m_readError.isEmpty(); }

    // While it lives, every read of the reader sees the file as it was when it began: a
    // roll-up committed meanwhile can neither drop nor double the hour at a seam.
    class Snapshot final
    {
    public:
        explicit Snapshot(const HistoryReader &reader);
        ~Snapshot();
        Snapshot(const Snapshot &) = delete;
        Snapshot &operator=(const Snapshot &) = delete;

    private:
        const HistoryReader &m_reader;
    };

    std::vector<HistoryServer> servers() const;
    std::optional<HistoryServer> server(int id) const;

    // The results of [from, to): every result where raw results are still kept, hourly
    // buckets before them, daily buckets before those; with the period they cover.
    HistoryCover series(int server, qint64 from, qint64 to) const;
    // The same time covered by as few records as possible (daily, hourly buckets, then the
    // results of the hours not yet rolled), for sums over long ranges and many servers.
    // Where an end of the range cuts a bucket both read the same: the bucket's results
    // where they are all kept, else the bucket whole, so both cover the same period.
    HistoryCover coarse(int server, qint64 from, qint64 to) const;
    // coarse() of every server at once: one statement per kind of record, whatever the
    // number of servers, all in one read transaction.
    HistorySums coarseOfAll(qint64 from, qint64 to) const;
    // The changes within [from, to), led by the state in force at `from` when known.
    std::vector<HistoryChange> changes(int server, qint64 from, qint64 to) const;

private:
    struct Seams;
    // Takes each record read with the server it belongs to.
    using Sink = std::function<void(int server, const HistoryBucket &record)>;
    Seams seriesSeams() const;
    Seams coarseSeams() const;
    HistoryPeriod read(std::optional<int> server, qint64 from, qint64 to, const Seams &seams,
                       const Sink &sink) const;
    void readSpan(qint64 span, std::optional<int> server, qint64 from, qint64 to,
                  qint64 rawComplete, HistoryPeriod &period, const Sink &sink) const;
    void raw(std::optional<int> server, qint64 from, qint64 to, const Sink &sink) const;
    bool buckets(qint64 span, std::optional<int> server, qint64 from, qint64 to,
                 const Sink &sink) const;
    std::optional<qint64> first(const char *sql, std::optional<qint64> value = {}) const;
    qint64 rolledHour() const;
    qint64 rawComplete(qint64 rolled) const;
    qint64 firstHourly() const;
    // Whether `statement` stopped without an error; else the error is kept.
    bool finished(const HistoryStatement &statement) const;
    void begin() const;
    void end() const;

    HistoryConnection m_connection;
    mutable QString m_readError; // the first read that stopped on an error
    mutable int m_snapshots = 0; // nested snapshots: the outermost holds the transaction
};
