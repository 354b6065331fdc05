#include "engine/runreport.h"

#include "config/settings.h"
#include "engine/alarmpolicy.h"
#include "engine/moduleping.h"
#include "engine/pingstats.h"
#include "platform/icmpecho.h"
#include "table/monitortable.h"
#include "table/numerictext.h"

#include <algorithm>

namespace {

// A failure count has reached its alarm threshold; a threshold of 0 never alarms.
bool reached(int count, double limit)
{
    return limit > 0 && count >= limit;
}

} // namespace

RunReport::RunReport(const MonitorTable &table, const MonitorSettings &settings,
                     AlarmPolicy *policy, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_settings(settings)
    , m_policy(policy)
{
    connect(&table, &MonitorTable::rowDiscarded, this, [this](int serial) {
        m_pending.erase(serial);
        m_echoOnly.erase(serial);
        m_grading.erase(serial);
    });
}

void RunReport::addListener(RunResults *listener)
{
    if (listener
        && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void RunReport::removeListener(RunResults *listener)
{
    std::erase(m_listeners, listener);
}

void RunReport::runStarted(int rows)
{
    // UTC: a local time costs a time-zone lookup, thousands of times a run.
    m_runStart = QDateTime::currentDateTimeUtc();
    m_runRows = rows;
    m_runClock.start();
    for (RunResults *listener : m_listeners)
        listener->runStarted(m_runStart, rows);
}

void RunReport::runFinished()
{
    const double seconds = m_runClock.isValid() ? m_runClock.nsecsElapsed() / 1e9 : 0.0;
    for (RunResults *listener : m_listeners)
        listener->runFinished(m_runStart, seconds, m_runRows);
}

RunReport::Pending RunReport::fresh() const
{
    Pending pending;
    pending.outcome.runStart = m_runStart;
    return pending;
}

void RunReport::attemptStarted(int serial, bool continuing)
{
    if (continuing) {
        Pending echoOnly = fresh();
        echoOnly.socketDone = true; // NotProbed: the attempt of an earlier run goes on
        m_echoOnly[serial] = std::move(echoOnly);
        return;
    }
    if (const auto found = m_pending.find(serial); found != m_pending.end()) {
        Pending &earlier = found->second;
        if (!earlier.socketDone) {
            earlier.outcome.socket = SocketOutcome::Timeout;
            earlier.socketDone = true;
        }
        // An echo still awaited belongs to an abandoned run: the outcome goes without it.
        if (!earlier.echoDone) {
            earlier.outcome.pingSent = false;
            earlier.echoDone = true;
        }
        finish(m_pending, serial, earlier);
    }
    m_pending[serial] = fresh();
}

void RunReport::forget(int serial)
{
    m_pending.erase(serial);
    m_grading.erase(serial);
}

void RunReport::socketKnown(int serial, SocketOutcome outcome, const QString &text,
                            std::optional<int> socketMs)
{
    auto found = m_pending.find(serial);
    if (found == m_pending.end()) {
        if (outcome != SocketOutcome::Timeout)
            return; // an event of an attempt that no run made
        // The previous attempt was reported already and timed out since: the run skips
        // the row without an echo.
        Pending skipped = fresh();
        skipped.outcome.socketText = text;
        skipped.outcome.pingSent = false;
        report(serial, skipped.outcome);
        return;
    }
    Pending &pending = found->second;
    if (pending.socketDone)
        return;
    pending.outcome.socket = outcome;
    pending.outcome.socketText = text;
    pending.outcome.socketMs = socketMs;
    pending.socketDone = true;
    finish(m_pending, serial, pending);
}

void RunReport::replyArrived(int serial)
{
    const auto found = m_pending.find(serial);
    if (found == m_pending.end() || found->second.socketDone)
        return;
    m_grading[serial] = std::move(found->second);
    m_pending.erase(found);
}

void RunReport::replyGraded(int serial, SocketOutcome outcome, const QString &text,
                            std::optional<int> socketMs)
{
    const auto found = m_grading.find(serial);
    if (found == m_grading.end())
        return;
    Pending &pending = found->second;
    pending.outcome.socket = outcome;
    pending.outcome.socketText = text;
    pending.outcome.socketMs = socketMs;
    pending.socketDone = true;
    finish(m_grading, serial, pending);
}

void RunReport::echoKnown(int serial, const EchoRun &run)
{
    // The echo of the run in progress: a row whose attempt goes on, else its attempt of
    // this run, which may be waiting for its reply's grade already.
    PendingRows &rows = m_echoOnly.count(serial)  ? m_echoOnly
                        : m_pending.count(serial) ? m_pending
                                                  : m_grading;
    auto found = rows.find(serial);
    if (found == rows.end() || found->second.echoDone)
        return;
    Pending &pending = found->second;
    RowOutcome &outcome = pending.outcome;
    const EchoReply &reply = run.reply;
    const EchoFigures figures = FiguresOf(run);
    if (figures.received == 0) {
        outcome.pingStatus = int(reply.Status);
        outcome.pingStatusText = EchoStatusText(reply.Status);
        outcome.pingSent = !(reply.Status == IpGeneralFailure && IcmpSocketsRefused());
        outcome.echoesSent = outcome.pingSent ? figures.sent : 0;
    } else {
        // The whole milliseconds the row shows: the one echo's, or the median's.
        outcome.pingMs = double(*figures.medianUs / 1000);
        outcome.echoesSent = figures.sent;
        outcome.echoesReceived = figures.received;
        outcome.echoRoundTripsUs = SortedRoundTrips(run);
        outcome.echoJitterUs = figures.jitterUs;
    }
    pending.echoDone = true;
    finish(rows, serial, pending);
}

void RunReport::finish(PendingRows &rows, int serial, Pending &pending)
{
    if (!pending.socketDone || !pending.echoDone)
        return;
    RowOutcome outcome = std::move(pending.outcome);
    rows.erase(serial);
    report(serial, outcome);
}

// Fills what the row shows now (its counts after this outcome) and hands it on.
void RunReport::report(int serial, RowOutcome &outcome)
{
    if (m_listeners.empty() && !m_policy)
        return;
    const auto position = m_table.PositionOf(serial);
    if (!position)
        return;
    const int at = *position;
    const auto text = [&](Column column) {
        return m_table.CellText(at, column).value_or(QString());
    };
    outcome.serverId = int(NumericValue(text(Column::ID)));
    outcome.name = text(Column::DisplayName);
    outcome.address = text(Column::IPAddress);
    outcome.port = int(NumericValue(text(Column::Port)));
    outcome.time = QDateTime::currentDateTimeUtc();
    outcome.replyErrCount = int(NumericValue(text(Column::ReplyErr)));
    outcome.pingErrCount = int(NumericValue(text(Column::PingErr)));
    outcome.socketAlarm = reached(outcome.replyErrCount, m_settings.iReplyLim);
    outcome.pingAlarm = reached(outcome.pingErrCount, m_settings.iPingLim);
    if (m_policy)
        m_policy->rowOutcome(outcome);
    for (RunResults *listener : m_listeners)
        listener->rowOutcome(outcome);
}
