#pragma once

#include "store/history/historyrecord.h"
#include "store/history/historyretention.h"
#include "table/clock.h"
#include "table/runresults.h"

#include <QObject>
#include <QThread>

class HistoryWriter;

// Keeps every run's results in the history file. Listens to the task runs on the GUI
// thread, where it only collects each outcome; at the end of a run the collected batch
// goes to the history thread, which writes it in one transaction. Nothing here waits for
// the file, so a file that is slow, locked or broken never holds up monitoring.
class HistoryStore final : public QObject, public RunResults
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryStore)

public:
    // `clock` stands for outcomes without a time and drives the roll-ups; it must outlive
    // the store.
    HistoryStore(const QString &path, const QString &serverListPath, HistoryRetention retention,
                 const Clock &clock = Clock::system(), QObject *parent = nullptr);
    // Writes what is still collected and waits for the history thread to finish.
    ~HistoryStore() override;

    void runStarted(const QDateTime &start, int rows) override;
    void rowOutcome(const RowOutcome &outcome) override;
    void runFinished(const QDateTime &start, double seconds, int rows) override;

    // Sends what has been collected so far to the history thread.
    void flush();
    // The server list changed: history of servers it no longer holds is deleted.
    void serverListChanged();
    // Waits until the history thread has written everything sent so far (tests, export).
    void waitUntilWritten();

    // The last problem with the file, empty while it is written fine.
    QString problem() const { return m_problem; }

signals:
    // The file cannot be written (sent once per series of failures), with the reason.
    void problemFound(const QString &message);
    // A damaged file was renamed to `newName` and a new one started.
    void fileSetAside(const QString &newName);
    void problemCleared();

private:
    const Clock &m_clock;
    QThread m_thread;
    HistoryWriter *m_writer = nullptr; // lives on m_thread
    // Kept as reported: turning them into records is left to the history thread.
    std::vector<RowOutcome> m_batch;
    QString m_problem;
};
