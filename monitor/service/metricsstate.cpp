#include "service/metricsstate.h"

namespace {

// Whether the outcome carries an echo result: an answer or a failure status. A row that
// its run skipped, whose echo belonged to an abandoned run, or whose echo could not be
// sent (the system refuses ICMP sockets) has neither.
bool hasEcho(const RowOutcome &outcome)
{
    // Status 0 without a time means that no result is known, so such an outcome must not count as
    // a lost echo.
    return outcome.pingSent && (outcome.pingMs.has_value() || outcome.pingStatus != 0);
}

} // namespace

void MetricsState::runStarted(const QDateTime &start, int rows)
{
    Q_UNUSED(start);
    ++m_runs;
    ++m_version;
    m_serverCount = rows;
    // Servers no longer in the list stop being reported.
    std::erase_if(m_servers, [this](const auto &entry) {
        return m_runs - entry.second.lastRun > RunsKeptWithoutOutcome;
    });
}

void MetricsState::rowOutcome(const RowOutcome &outcome)
{
    ++m_version;
    ServerState &state = m_servers[outcome.serverId];
    MetricsSnapshot::Server &server = state.figures;
    const RowOutcome previous = server.last;
    server.last = outcome;
    state.lastRun = m_runs;
    count(state, outcome);
    // A run that skips the row leaves its last probe and echo standing.
    if (outcome.socket == SocketOutcome::NotProbed) {
        server.last.socket = previous.socket;
        server.last.socketText = previous.socketText;
        server.last.socketMs = previous.socketMs;
    }
    if (!hasEcho(outcome)) {
        server.last.pingMs = previous.pingMs;
        server.last.pingStatus = previous.pingStatus;
        server.last.pingStatusText = previous.pingStatusText;
        server.last.pingSent = previous.pingSent;
        server.last.echoRoundTripsUs = previous.echoRoundTripsUs;
        return;
    }
    ++server.echoes;
    if (!outcome.pingMs)
        ++server.echoesFailed;
}

void MetricsState::count(ServerState &state, const RowOutcome &outcome)
{
    MetricsSnapshot::Server &server = state.figures;
    // A run that skips the server after its failure counts as failed (not_probed); one
    // that skips it for another reason counts nothing either way (skipped), as in the
    // history's availability.
    const bool notProbed = outcome.socket == SocketOutcome::NotProbed;
    const bool afterFailure = notProbed && state.lastFailed && !outcome.ownOutage;
    if (!outcome.ownOutage)
        state.lastFailed = afterFailure || outcome.socket == SocketOutcome::WrongReply
                           || outcome.socket == SocketOutcome::Error
                           || outcome.socket == SocketOutcome::Timeout;
    const size_t result = notProbed && !afterFailure ? size_t(MetricsSnapshot::SkippedSocketResult)
                                                     : size_t(outcome.socket);
    ++server.socketProbes[result];
    using Ping = MetricsSnapshot::PingResult;
    if (outcome.socket == SocketOutcome::NotProbed && !hasEcho(outcome)) {
        ++server.pingProbes[size_t(Ping::NotProbed)];
        return;
    }
    if (!hasEcho(outcome))
        return; // no echo could be sent: neither answered nor lost
    ++server.pingProbes[size_t(outcome.pingMs ? Ping::Ok : Ping::Lost)];
    // Engines that report one echo per run leave the echo counts at zero.
    const bool counted = outcome.echoesSent > 0;
    server.echoesSent += counted ? outcome.echoesSent : 1;
    server.echoesReceived += counted ? outcome.echoesReceived : (outcome.pingMs ? 1 : 0);
    server.roundTrips.add(outcome.echoRoundTripsUs);
}

void MetricsState::runFinished(const QDateTime &start, double seconds, int rows)
{
    Q_UNUSED(start);
    Q_UNUSED(rows);
    ++m_version;
    ++m_runsFinished;
    m_lastRunSeconds = seconds;
}

void MetricsState::setServerListLoaded(bool loaded)
{
    ++m_version;
    m_serverListLoaded = loaded;
}

void MetricsState::setShard(int index, int count)
{
    ++m_version;
    m_shardIndex = index;
    m_shardCount = count;
}

MetricsSnapshot MetricsState::snapshot() const
{
    MetricsSnapshot snapshot;
    snapshot.servers.reserve(m_servers.size());
    for (const auto &[id, state] : m_servers)
        snapshot.servers.push_back(state.figures);
    snapshot.runsFinished = m_runsFinished;
    snapshot.lastRunSeconds = m_lastRunSeconds;
    snapshot.serverCount = m_serverCount;
    snapshot.serverListLoaded = m_serverListLoaded;
    snapshot.shardIndex = m_shardIndex;
    snapshot.shardCount = m_shardCount;
    return snapshot;
}
