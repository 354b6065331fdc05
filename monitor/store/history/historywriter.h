#pragma once

#include "store/history/historyfile.h"
#include "store/history/historyrecord.h"
#include "store/history/historyretention.h"

#include <QObject>
#include <QSet>
#include <unordered_map>

class HistoryStatement;

// Writes the history file on the history thread: each run's results in one transaction,
// then, once an hour has passed, its results rolled into hourly buckets (and finished
// days into daily ones), what outlived its retention removed, and the history of servers
// no longer in the server list deleted. A file that cannot be written never stops the
// caller: the batch is dropped and the problem reported; a damaged file is set aside and
// a new one started.
class HistoryWriter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryWriter)

public:
    HistoryWriter(QString path, QString serverListPath, HistoryRetention retention);

    // Opens the file (again, after a failure) and drops servers no longer listed.
    bool open();
    void write(const HistoryBatch &batch);
    // The same as of another clock's `now` (Unix seconds), for simulating days of runs.
    void write(const HistoryBatch &batch, qint64 now);
    // Deletes the history of every server the server list no longer holds.
    void dropDeletedServers();
    // Rolls finished hours and days into buckets and removes expired records, as of `now`;
    // hours rolled already from `earliest` on (a result reported late) are rolled again.
    // False when it found the file damaged, set it aside and started a new one.
    bool maintain(qint64 now, qint64 earliest);

signals:
    // The file could not be opened or written; the text says why.
    void failed(const QString &message);
    // A damaged file was renamed and a new one started.
    void setAside(const QString &newName);
    // A write succeeded after a failure.
    void recovered();

private:
    bool writeRecords(const HistoryBatch &batch);
    // Sets the damaged file aside and opens a new one in its place.
    bool startAnew();
    bool rollHours(qint64 from, qint64 to);
    bool rollDays(qint64 from, qint64 to);
    template<typename BindFor>
    bool rollUp(HistoryStatement &read, qint64 span, BindFor bindFor);
    bool prune(qint64 now);
    std::vector<int> historyServers();
    void deleteServer(int server);
    qint64 meta(const char *key, qint64 fallback);
    bool setMeta(const char *key, qint64 value);
    void fail(const QString &what);

    QString m_path;
    QString m_serverListPath;
    HistoryRetention m_retention;
    HistoryConnection m_connection;
    bool m_failing = false;
    std::unordered_map<int, qint64> m_lastTime; // by server: keys stay unique per second
    std::unordered_map<int, bool> m_failingState;
    std::unordered_map<int, HistoryRecord> m_knownServer;
};
