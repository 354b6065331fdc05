/*
 * Folds the results of task runs into one entry per server ID and turns the entries into
 * Prometheus text on request. runStarted advances the run number, rowOutcome stamps it on the
 * entry it merges, and a later runStarted uses the stamp to drop servers that went silent. Render
 * changes nothing and shows whatever the callbacks have stored so far, even in the middle of a
 * run. Nothing here locks, so the callbacks and Render must not run at the same time.
 */
#include "service/metricsstate.h"

#include "service/prometheustext.h"
#include "version.h"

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
    m_serverCount = rows;
    // Servers no longer in the list stop being reported.
    std::erase_if(m_servers, [this](const auto &entry) {
        // With a limit of 3, a server last reported in run 5 is kept at the start of run 8 (8 - 5
        // = 3) and dropped at the start of run 9. Its echo counts go with it, so a server that
        // returns starts from zero.
        return m_runs - entry.second.lastRun > RunsKeptWithoutOutcome;
    });
}

void MetricsState::rowOutcome(const RowOutcome &outcome)
{
    ServerState &server = m_servers[outcome.serverId];
    // The copy must be taken before the entry is overwritten, since the figures restored below
    // come from it. Name, address, error counts and alarm flags are those of the new outcome even
    // when the row was skipped.
    const RowOutcome previous = server.last;
    server.last = outcome;
    server.lastRun = m_runs;
    // A run that skips the row leaves its last probe and echo standing.
    if (outcome.socket == SocketOutcome::NotProbed) {
        server.last.socket = previous.socket;
        server.last.socketText = previous.socketText;
        server.last.socketMs = previous.socketMs;
    }
    // Putting pingSent back with the other three keeps hasEcho true for a stored echo, and the
    // early return keeps an outcome without a result out of the loss ratio.
    if (!hasEcho(outcome)) {
        server.last.pingMs = previous.pingMs;
        server.last.pingStatus = previous.pingStatus;
        server.last.pingStatusText = previous.pingStatusText;
        server.last.pingSent = previous.pingSent;
        return;
    }
    ++server.echoes;
    if (!outcome.pingMs)
        ++server.echoesFailed;
}

void MetricsState::runFinished(const QDateTime &start, double seconds, int rows)
{
    Q_UNUSED(start);
    Q_UNUSED(rows);
    ++m_runsFinished;
    m_lastRunSeconds = seconds;
}

QByteArray MetricsState::Render() const
{
    PrometheusText text;
    const auto labels = [](const RowOutcome &o) {
        return PrometheusText::Labels{{"id", QString::number(o.serverId)},
                                      {"name", o.name},
                                      {"address", o.address},
                                      {"port", QString::number(o.port)}};
    };
    // One family per figure of a server; a server without that figure has no sample.
    struct ServerFamily
    {
        const char *name;
        const char *help;
        std::optional<double> (*value)(const ServerState &);
    };
    static const ServerFamily families[] = {
        {"qorvinmon_socket_up", "1 when the last socket probe got the expected reply, else 0",
         [](const ServerState &s) -> std::optional<double> {
             if (s.last.socket == SocketOutcome::NotProbed)
                 return std::nullopt;
             return s.last.socket == SocketOutcome::Ok ? 1 : 0;
         }},
        {"qorvinmon_socket_seconds", "Time from connecting to the reply of the last socket probe",
         [](const ServerState &s) -> std::optional<double> {
             if (!s.last.socketMs)
                 return std::nullopt;
             return *s.last.socketMs / 1000.0;
         }},
        {"qorvinmon_ping_up", "1 when the last echo was answered, else 0",
         [](const ServerState &s) -> std::optional<double> {
             if (!hasEcho(s.last))
                 return std::nullopt;
             return s.last.pingMs ? 1 : 0;
         }},
        {"qorvinmon_ping_rtt_seconds", "Round trip of the last answered echo",
         [](const ServerState &s) -> std::optional<double> {
             if (!s.last.pingMs)
                 return std::nullopt;
             return *s.last.pingMs / 1000.0;
         }},
        {"qorvinmon_ping_loss_ratio", "Share of unanswered echoes since the monitor started",
         [](const ServerState &s) -> std::optional<double> {
             if (s.echoes == 0)
                 return std::nullopt;
             // Both counts are integers, so without the casts a share below 1 would come out as 0;
             // 5 failed of 20 gives 0.25.
             return double(s.echoesFailed) / double(s.echoes);
         }},
        {"qorvinmon_socket_failures", "Consecutive socket probe failures as the list counts them",
         [](const ServerState &s) -> std::optional<double> { return s.last.replyErrCount; }},
        {"qorvinmon_ping_failures", "Consecutive echo failures as the list counts them",
         [](const ServerState &s) -> std::optional<double> { return s.last.pingErrCount; }},
        {"qorvinmon_alarm", "1 while the server is in alarm (socket or ping), else 0",
         [](const ServerState &s) -> std::optional<double> {
             return s.last.socketAlarm || s.last.pingAlarm ? 1 : 0;
         }},
    };
    // Families are the outer loop because the format wants the samples of a family together under
    // its header. The map gives the servers in ID order within each.
    for (const ServerFamily &family : families) {
        text.Family(family.name, "gauge", family.help);
        for (const auto &[id, server] : m_servers) {
            if (const auto value = family.value(server))
                text.Sample(family.name, labels(server.last), *value);
        }
    }

    text.Family("qorvinmon_runs_total", "counter", "Task runs finished since the monitor started");
    text.Sample("qorvinmon_runs_total", double(m_runsFinished));
    text.Family("qorvinmon_run_duration_seconds", "gauge", "Duration of the last task run");
    // Until a first run has finished there is no duration, and the family has its header but no
    // sample.
    if (m_lastRunSeconds)
        text.Sample("qorvinmon_run_duration_seconds", *m_lastRunSeconds);
    text.Family("qorvinmon_servers", "gauge", "Servers in the monitored list at the last run");
    // This is the row count given to runStarted, which can differ from the number of entries held.
    text.Sample("qorvinmon_servers", m_serverCount);
    text.Family("qorvinmon_build_info", "gauge", "The program's version; always 1");
    text.Sample("qorvinmon_build_info", {{"version", QorvinVersionText()}}, 1);
    return text.Bytes();
}
