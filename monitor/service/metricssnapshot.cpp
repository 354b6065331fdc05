/*
 * Writes one snapshot of the monitor's figures as Prometheus text. Rendering walks a table of
 * per-server gauges, then adds the probe counters, the echo counters with their histogram, and the
 * figures of the program itself. Each family is announced once and followed by the samples of all
 * servers, because the format wants the lines of one metric together; hence the outer loop over
 * families and the inner one over servers. The helpers read the snapshot without changing it.
 */
#include "service/metricssnapshot.h"

#include "service/prometheustext.h"
#include "version.h"

namespace {

using Server = MetricsSnapshot::Server;

bool hasEcho(const RowOutcome &outcome)
{
    // An echo that was sent but has neither a time nor a status yields no sample, rather than one
    // that looks like a loss.
    return outcome.pingSent && (outcome.pingMs.has_value() || outcome.pingStatus != 0);
}

PrometheusText::Labels serverLabels(const RowOutcome &o)
{
    // Prometheus tells series apart by their labels, so a server that is renamed or moved to
    // another address starts new series.
    return PrometheusText::Labels{{"id", QString::number(o.serverId)},
                                  {"name", o.name},
                                  {"address", o.address},
                                  {"port", QString::number(o.port)}};
}

// One gauge family per figure of a server; a server without that figure has no sample.
struct ServerGauge
{
    const char *name;
    const char *help;
    std::optional<double> (*value)(const Server &);
};

// The order here is the order of the output. Lambdas without captures turn into plain function
// pointers, so a new gauge needs just a row in this table.
const ServerGauge serverGauges[] = {
    {"qorvinmon_socket_up", "1 when the last socket probe got the expected reply, else 0",
     [](const Server &s) -> std::optional<double> {
         // Left out rather than written as 0, which would read as a failed probe.
         if (s.last.socket == SocketOutcome::NotProbed)
             return std::nullopt;
         return s.last.socket == SocketOutcome::Ok ? 1 : 0;
     }},
    {"qorvinmon_socket_seconds", "Time from connecting to the reply of the last socket probe",
     [](const Server &s) -> std::optional<double> {
         if (!s.last.socketMs)
             return std::nullopt;
         return *s.last.socketMs / 1000.0;
     }},
    {"qorvinmon_ping_up", "1 when the last echo was answered, else 0",
     [](const Server &s) -> std::optional<double> {
         if (!hasEcho(s.last))
             return std::nullopt;
         // Tests whether there is a time, not its value, so an answer within 0 ms still counts as
         // up.
         return s.last.pingMs ? 1 : 0;
     }},
    {"qorvinmon_ping_rtt_seconds",
     "Round trip of the last answered echo (the median of the run's echoes when several)",
     [](const Server &s) { return EchoRoundTripSeconds(s.last); }},
    // Every echo counts, several per run when asked: a run that loses one of five is
    // a fifth lost, not none.
    {"qorvinmon_ping_loss_ratio", "Share of unanswered echoes since the monitor started",
     [](const Server &s) -> std::optional<double> {
         // Avoids dividing zero by zero before the first echo. With 5 sent and 4 received the
         // share is 0.2.
         if (s.echoesSent == 0)
             return std::nullopt;
         return double(s.echoesSent - s.echoesReceived) / double(s.echoesSent);
     }},
    {"qorvinmon_socket_failures", "Consecutive socket probe failures as the list counts them",
     [](const Server &s) -> std::optional<double> { return s.last.replyErrCount; }},
    {"qorvinmon_ping_failures", "Consecutive echo failures as the list counts them",
     [](const Server &s) -> std::optional<double> { return s.last.pingErrCount; }},
    {"qorvinmon_alarm", "1 while the server is in alarm (socket or ping), else 0",
     [](const Server &s) -> std::optional<double> {
         return s.last.socketAlarm || s.last.pingAlarm ? 1 : 0;
     }},
};

// Indexed like pingProbes, so the order matters. A result added to the count without a key here
// would leave a null pointer at the end.
const char *const pingResultKeys[MetricsSnapshot::PingResults] = {"ok", "lost", "not_probed"};

// Every result of every server is written from zero on, so that rate() and increase()
// see a failure's first increment.
void writeProbeCounters(PrometheusText &text, const std::vector<Server> &servers)
{
    const char name[] = "qorvinmon_probes_total";
    text.Family(name, "counter",
                "Probes since the monitor started by probe and result; a row skipped after a "
                "failure counts as not_probed, one skipped for another reason as skipped");
    for (const Server &server : servers) {
        PrometheusText::Labels labels = serverLabels(server.last);
        // The two labels that vary go last, since the loops below overwrite them by position: of
        // six labels, result is the last and probe the one before it. A label added after them
        // would break that.
        labels.emplace_back("probe", QStringLiteral("socket"));
        labels.emplace_back("result", QString());
        for (int r = 0; r < MetricsSnapshot::SocketResults; ++r) {
            // The index for skipped rows is tested first, so it is not cast to a SocketOutcome.
            labels.back().second = r == MetricsSnapshot::SkippedSocketResult
                                       ? QStringLiteral("skipped")
                                       : SocketOutcomeKey(SocketOutcome(r));
            text.Sample(name, labels, double(server.socketProbes[size_t(r)]));
        }
        labels[labels.size() - 2].second = QStringLiteral("ping");
        for (int r = 0; r < MetricsSnapshot::PingResults; ++r) {
            labels.back().second = QString::fromLatin1(pingResultKeys[r]);
            text.Sample(name, labels, double(server.pingProbes[size_t(r)]));
        }
    }
}

void writeEchoCounters(PrometheusText &text, const std::vector<Server> &servers)
{
    text.Family("qorvinmon_ping_sent_total", "counter", "Echo requests sent");
    for (const Server &server : servers)
        text.Sample("qorvinmon_ping_sent_total", serverLabels(server.last),
                    double(server.echoesSent));
    text.Family("qorvinmon_ping_received_total", "counter", "Echo replies received");
    for (const Server &server : servers)
        text.Sample("qorvinmon_ping_received_total", serverLabels(server.last),
                    double(server.echoesReceived));
    // The histogram's family is announced once, before the servers add their samples to it.
    PingRoundTripHistogram::writeFamily(text);
    for (const Server &server : servers)
        server.roundTrips.writeSamples(text, serverLabels(server.last));
}

void writeProgramFigures(PrometheusText &text, const MetricsSnapshot &s)
{
    text.Family("qorvinmon_runs_total", "counter", "Task runs finished since the monitor started");
    text.Sample("qorvinmon_runs_total", double(s.runsFinished));
    text.Family("qorvinmon_run_duration_seconds", "gauge", "Duration of the last task run");
    // Without a last run the family is announced but has no sample, so a missing duration is not
    // mistaken for 0 seconds.
    if (s.lastRunSeconds)
        text.Sample("qorvinmon_run_duration_seconds", *s.lastRunSeconds);
    text.Family("qorvinmon_servers", "gauge", "Servers in the monitored list at the last run");
    text.Sample("qorvinmon_servers", s.serverCount);
    text.Family("qorvinmon_serverlist_loaded", "gauge",
                "1 once the server list has been read from its database, else 0");
    text.Sample("qorvinmon_serverlist_loaded", s.serverListLoaded ? 1 : 0);
    // The facts are in the labels and the value is a constant 1, so queries can join them to other
    // series. Index 1 of 3 gives the shard "1/3".
    text.Family("qorvinmon_shard_info", "gauge",
                "The share of the server list this monitor probes; always 1");
    text.Sample("qorvinmon_shard_info",
                {{"shard", QStringLiteral("%1/%2").arg(s.shardIndex).arg(s.shardCount)},
                 {"shard_index", QString::number(s.shardIndex)},
                 {"shard_count", QString::number(s.shardCount)}},
                1);
    text.Family("qorvinmon_build_info", "gauge", "The program's version; always 1");
    // qVersion() tells the Qt library in use at run time, which may differ from the one built
    // against.
    text.Sample("qorvinmon_build_info",
                {{"version", QorvinVersionText()},
                 {"revision", QString::fromLatin1(QorvinBuildRevision)},
                 {"qt_version", QString::fromLatin1(qVersion())}},
                1);
}

} // namespace

std::optional<double> EchoRoundTripSeconds(const RowOutcome &outcome)
{
    // The median as the row shows it: of an even number, the mean of the middle two
    // rounded down to the microsecond.
    const QList<qint64> &sorted = outcome.echoRoundTripsUs;
    // Relies on the list being in ascending order, as it is not sorted here. Of 900, 1000 and 1500
    // µs the middle one gives 0.001 s; of 900, 1000, 1101 and 1500 the whole-number mean of 1000
    // and 1101 is 1050, which gives 0.00105 s.
    if (const qsizetype n = sorted.size(); n > 0)
        return (n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2) / 1e6;
    // Without single round trips the row's time in milliseconds serves instead: 12 becomes 0.012
    // s.
    if (outcome.pingMs)
        return *outcome.pingMs / 1000.0;
    return std::nullopt;
}

QByteArray MetricsSnapshot::render() const
{
    PrometheusText text;
    for (const ServerGauge &family : serverGauges) {
        text.Family(family.name, "gauge", family.help);
        for (const Server &server : servers) {
            // The condition asks whether there is a figure, not whether it is nonzero, so a value
            // of 0 is written.
            if (const auto value = family.value(server))
                text.Sample(family.name, serverLabels(server.last), *value);
        }
    }
    writeProbeCounters(text, servers);
    writeEchoCounters(text, servers);
    writeProgramFigures(text, *this);
    return text.Bytes();
}
