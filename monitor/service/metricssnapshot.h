#pragma once

#include "service/pinghistogram.h"
#include "table/runresults.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// What the metrics text is rendered from: a copy of the figures at one moment, taken on
// the GUI thread and rendered on any thread, so that rendering never holds up runs.
struct MetricsSnapshot
{
    // Results a probe's counter tells apart. A row skipped because its previous attempt
    // failed counts as not_probed, which availability counts as a failed run.
    enum class PingResult { Ok, Lost, NotProbed };
    // SocketOutcome values, then Skipped: a run that left the server out without a failure
    // behind it (its slow attempt still under way, or this machine's own network down),
    // which availability does not count.
    static constexpr int SocketResults = 6;
    static constexpr int SkippedSocketResult = 5;
    static constexpr int PingResults = 3;

    struct Server
    {
        RowOutcome last;
        qint64 echoes = 0;       // outcomes with an echo sent and its result known
        qint64 echoesFailed = 0; // of those, the unanswered ones
        qint64 echoesSent = 0;   // every echo of every run, several per run when asked
        qint64 echoesReceived = 0;
        PingRoundTripHistogram roundTrips;                // of every answered echo
        std::array<qint64, SocketResults> socketProbes{}; // by SocketOutcome
        std::array<qint64, PingResults> pingProbes{};     // by PingResult
    };

    std::vector<Server> servers; // in ID order
    qint64 runsFinished = 0;
    std::optional<double> lastRunSeconds;
    int serverCount = 0;
    bool serverListLoaded = false;
    int shardIndex = 1; // this monitor probes shard shardIndex of shardCount (1 of 1: all)
    int shardCount = 1;

    // The Prometheus text of the snapshot.
    QByteArray render() const;
};

// The round trip of a run's answered echoes in seconds: the median of their microsecond
// times when the engine reports them, else the round trip in milliseconds.
std::optional<double> EchoRoundTripSeconds(const RowOutcome &outcome);
