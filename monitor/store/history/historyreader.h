#pragma once

#include "store/history/historybucket.h"
#include "store/history/historyfile.h"

#include <QString>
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

// A period of time, [from, to), in Unix seconds.
struct HistoryPeriod
{
    qint64 from = 0, to = 0;
    bool operator==(const HistoryPeriod &) const = default;
    // The smallest period that holds both.
    HistoryPeriod joined(const HistoryPeriod &other) const;
};

// The records read for a range and the period they cover. A bucket's results cannot be
// split, so where an end of the range falls inside a bucket whose results are no longer
// kept one by one, the bucket counts whole and the period reaches out to its edge; else
// the period is the range itself.
struct HistoryCover
{
    std::vector<HistoryBucket> records;
    HistoryPeriod period;
};

// Reads a history file (the writer may be writing it meanwhile: WAL readers see the last
// committed run).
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
    // The changes within [from, to), led by the state in force at `from` when known.
    std::vector<HistoryChange> changes(int server, qint64 from, qint64 to) const;

private:
    struct Seams;
    HistoryCover read(int server, qint64 from, qint64 to, const Seams &seams) const;
    void readSpan(qint64 span, int server, qint64 from, qint64 to, qint64 rawComplete,
                  HistoryCover &cover) const;
    std::vector<HistoryBucket> raw(int server, qint64 from, qint64 to) const;
    std::vector<HistoryBucket> buckets(qint64 span, int server, qint64 from, qint64 to) const;
    std::optional<qint64> first(const char *sql, int server) const;
    qint64 rolledHour() const;
    qint64 rawComplete(int server, qint64 rolled) const;
    qint64 firstHourly(int server) const;
    // Whether `statement` stopped without an error; else the error is kept.
    bool finished(const HistoryStatement &statement) const;

    HistoryConnection m_connection;
    mutable QString m_readError; // the first read that stopped on an error
};
