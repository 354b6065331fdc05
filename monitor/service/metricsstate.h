#pragma once

#include "service/metricssnapshot.h"
#include "table/runresults.h"

#include <QByteArray>
#include <QDateTime>
#include <map>

// What the metrics endpoint serves: each server's last outcome, its probe counters and the
// program's run figures, kept from the run results as they come. Only servers that have
// been probed have samples; one that no recent run has reported (removed from the list)
// is dropped. Lives on the GUI thread; snapshot() hands a copy to other threads.
class MetricsState final : public RunResults
{
public:
    void runStarted(const QDateTime &start, int rows) override;
    void rowOutcome(const RowOutcome &outcome) override;
    void runFinished(const QDateTime &start, double seconds, int rows) override;

    void setServerListLoaded(bool loaded);
    bool serverListLoaded() const { return m_serverListLoaded; }
    void setShard(int index, int count);

    // Goes up with every change, so a rendered text can tell whether it is still current.
    quint64 version() const { return m_version; }
    MetricsSnapshot snapshot() const;
    // The Prometheus text of the current state, rendered here and now.
    QByteArray render() const { return snapshot().render(); }

    // Runs after which a server without an outcome is no longer listed.
    static constexpr int RunsKeptWithoutOutcome = 3;

private:
    struct ServerState
    {
        MetricsSnapshot::Server figures;
        qint64 lastRun = 0;      // the run number of the last outcome
        bool lastFailed = false; // the last probe failed, or was skipped after a failure
    };
    void count(ServerState &state, const RowOutcome &outcome);

    std::map<int, ServerState> m_servers; // by server ID, in ID order
    qint64 m_runs = 0;                    // runs started
    qint64 m_runsFinished = 0;
    std::optional<double> m_lastRunSeconds;
    int m_serverCount = 0;
    bool m_serverListLoaded = false;
    int m_shardIndex = 1;
    int m_shardCount = 1;
    quint64 m_version = 0;
};
