#pragma once

#include "table/runresults.h"

#include <QElapsedTimer>
#include <QObject>
#include <optional>
#include <unordered_map>
#include <vector>

class AlarmPolicy;
class MonitorTable;
struct MonitorSettings;
struct EchoRun;

// Collects each row's socket outcome and echo of a task run and hands the finished outcome
// to the run's listeners, once per row and run. Rows are followed by serial, so a sort
// while events run never mixes two servers' outcomes; a row that leaves the table drops
// its unfinished outcome.
class RunReport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunReport)

public:
    // The alarm policy (when given) sees each outcome before the listeners do.
    RunReport(const MonitorTable &table, const MonitorSettings &settings,
              AlarmPolicy *policy = nullptr, QObject *parent = nullptr);

    void addListener(RunResults *listener);
    void removeListener(RunResults *listener);

    void runStarted(int rows);
    void runFinished();
    // A row's turn in this run begins. A new attempt first reports an earlier one still
    // unanswered as timed out. An earlier attempt still under way (`continuing`) keeps
    // waiting for its own outcome, and this run's echo is reported on its own, as not
    // probed.
    void attemptStarted(int serial, bool continuing = false);
    // The row's attempt is dropped unreported (it spanned a sleep of the machine).
    void forget(int serial);
    // The socket outcome of the row's attempt; a time-out with no attempt waiting is a row
    // the run skips, reported as not probed.
    void socketKnown(int serial, SocketOutcome outcome, const QString &text,
                     std::optional<int> socketMs = std::nullopt);
    // A reply to the row's attempt has arrived and is graded once events have run
    // (replyGraded). A run that starts meanwhile begins a new attempt of the row and does
    // not take this one for timed out.
    void replyArrived(int serial);
    void replyGraded(int serial, SocketOutcome outcome, const QString &text,
                     std::optional<int> socketMs);
    // The row's echoes of this run.
    void echoKnown(int serial, const EchoRun &run);

private:
    struct Pending
    {
        RowOutcome outcome;
        bool socketDone = false;
        bool echoDone = false;
    };
    using PendingRows = std::unordered_map<int, Pending>; // by row serial
    Pending fresh() const;
    void finish(PendingRows &rows, int serial, Pending &pending);
    void report(int serial, RowOutcome &outcome);

    const MonitorTable &m_table;
    const MonitorSettings &m_settings;
    AlarmPolicy *m_policy;
    std::vector<RunResults *> m_listeners;
    PendingRows m_pending;
    PendingRows m_echoOnly; // this run's echoes of rows whose attempt goes on
    PendingRows m_grading;  // attempts whose reply has arrived and awaits its grade
    QDateTime m_runStart;
    int m_runRows = 0;
    QElapsedTimer m_runClock;
};
