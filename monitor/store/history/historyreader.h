#pragma once

#include "store/history/historybucket.h"
#include "store/history/historyfile.h"

#include <QString>
#include <vector>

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

// Reads a history file (the writer may be writing it meanwhile: WAL readers see the last
// committed run).
class HistoryReader final
{
public:
    // Opens for reading only; error() says why when it fails.
    bool open(const QString &path);
    const QString &error() const { return m_connection.error; }

    std::vector<HistoryServer> servers() const;
    std::optional<HistoryServer> server(int id) const;

    // The results of [from, to): every result where raw results are still kept, hourly
    // buckets before them, daily buckets before those.
    std::vector<HistoryBucket> series(int server, qint64 from, qint64 to) const;
    // The same time covered by as few records as possible (daily, hourly buckets, then the
    // results of the hour not yet rolled), for sums over long ranges and many servers.
    std::vector<HistoryBucket> coarse(int server, qint64 from, qint64 to) const;
    // The changes within [from, to), led by the state in force at `from` when known.
    std::vector<HistoryChange> changes(int server, qint64 from, qint64 to) const;

private:
    std::vector<HistoryBucket> raw(int server, qint64 from, qint64 to) const;
    std::vector<HistoryBucket> buckets(qint64 span, int server, qint64 from, qint64 to) const;
    std::optional<qint64> first(const char *sql, int server) const;
    qint64 rolledHour() const;

    HistoryConnection m_connection;
};
