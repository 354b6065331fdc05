#pragma once

#include "table/runresults.h"

#include <QByteArray>
#include <QDateTime>
#include <map>
#include <optional>

// What the metrics endpoint serves: each server's last outcome and the program's run
// figures, kept from the run results as they come. Only servers that have been probed
// have samples; one that no recent run has reported (removed from the list) is dropped.
class MetricsState final : public RunResults
{
public:
    void runStarted(const QDateTime &start, int rows) override;
    void rowOutcome(const RowOutcome &outcome) override;
    void runFinished(const QDateTime &start, double seconds, int rows) override;

    // The Prometheus text of the current state.
    QByteArray Render() const;

    // Runs after which a server without an outcome is no longer listed.
    static constexpr int RunsKeptWithoutOutcome = 3;

private:
    struct ServerState
    {
        RowOutcome last;
        qint64 echoes = 0;       // outcomes with an echo sent and its result known
        qint64 echoesFailed = 0; // of those, the unanswered ones
        qint64 lastRun = 0;      // the run number of the last outcome
    };

    std::map<int, ServerState> m_servers; // by server ID, in ID order
    qint64 m_runs = 0;                    // runs started
    qint64 m_runsFinished = 0;
    std::optional<double> m_lastRunSeconds;
    int m_serverCount = 0;
};
