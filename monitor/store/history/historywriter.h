#pragma once

#include "store/history/historyfile.h"
#include "store/history/historyrecord.h"
#include "store/history/historyretention.h"
#include "table/clock.h"

#include <QObject>
#include <QSet>
#include <limits>
#include <unordered_map>

class HistoryStatement;

// Writes the history file on the history thread: each run's results in one transaction,
// appended as one write, then, once an hour has passed, its results rolled into hourly
// buckets (and finished days into daily ones), what outlived its retention removed, the
// log folded back into the file, and the history of servers no longer in the server list
// deleted. A file that cannot be written never stops the caller: the batch is dropped
// and the problem reported; a damaged file is set aside and a new one started.
class HistoryWriter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryWriter)

public:
    // `clock` says what time it is for the roll-ups, the retention and the names of files
    // set aside; it must outlive the writer.
    HistoryWriter(QString path, QString serverListPath, HistoryRetention retention,
                  const Clock &clock = Clock::system());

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
    bool writeRun(const HistoryBatch &batch);
    // Sets the damaged file aside and opens a new one in its place.
    bool startAnew();
    bool rollUp(qint64 fromHour, qint64 hour, qint64 day);
    bool rollHours(qint64 from, qint64 to);
    bool rollDays(qint64 from, qint64 to);
    template<typename Read>
    bool rollServers(qint64 span, Read read);
    bool prune(qint64 now);
    // After a roll-up that failed: whether a check of every page finds the file damaged.
    bool foundDamaged();
    std::vector<int> historyServers();
    void deleteServers(const std::vector<int> &servers);
    void loadLastStates();
    qint64 meta(const char *key, qint64 fallback);
    bool setMeta(const char *key, qint64 value);
    void fail(const QString &what);

    QString m_path;
    QString m_serverListPath;
    HistoryRetention m_retention;
    const Clock &m_clock;
    HistoryConnection m_connection;
    bool m_failing = false;
    // By server: whether its last result counted as failed, for the runs skipped after it.
    std::unordered_map<int, bool> m_lastFailed;
    std::unordered_map<int, bool> m_failingState;
    std::unordered_map<int, HistoryRecord> m_knownServer;
    // The earliest result written for an hour rolled already (the clock set back) that is
    // not rolled again yet.
    qint64 m_lateFrom = std::numeric_limits<qint64>::max();
};
