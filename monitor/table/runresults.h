#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// How a row's socket probe of one task run ended.
enum class SocketOutcome { Ok, WrongReply, Error, Timeout, NotProbed };

// One probed row's outcome of one task run: the socket probe and the echo together.
struct RowOutcome
{
    int serverId = 0;      // ServerList ID of the row
    QString name, address; // as the row shows them
    int port = 0;
    QDateTime time;     // when the outcome became known
    QDateTime runStart; // start of the task run that probed the row
    SocketOutcome socket = SocketOutcome::NotProbed;
    QString socketText;           // error text / status shown for the socket (may be empty)
    std::optional<int> socketMs;  // socket time in ms when measured
    std::optional<double> pingMs; // echo round trip in ms when the echo was answered
    int pingStatus = 0;           // 0 when answered, else the echo status code
    QString pingStatusText;       // its text
    bool pingSent = true;         // false when no echo was sent (no ICMP permission, row skipped)
    // Every echo of the run (one unless several are asked for): how many went out and
    // came back, and the answered ones' round trips in microseconds, sorted.
    int echoesSent = 0;
    int echoesReceived = 0;
    QList<qint64> echoRoundTripsUs;
    // Mean absolute difference of consecutive round trips in send order, µs (two or more
    // answered echoes).
    std::optional<qint64> echoJitterUs;
    int replyErrCount = 0;    // the list's consecutive socket failures after this outcome
    int pingErrCount = 0;     // the list's consecutive ping failures after this outcome
    bool socketAlarm = false; // replyErrCount has reached the alarm threshold
    bool pingAlarm = false;   // pingErrCount has reached the alarm threshold
    // The monitor's own network had no path to the server: the run says nothing of the
    // server itself, so availability leaves it out.
    bool ownOutage = false;
};

// Listeners of a task run's results. Called on the GUI (engine) thread; must return at once
// (queue work to a worker thread, never block).
//
// A row's outcome is reported once per run, when both its socket outcome and its echo are
// known, or when the next run finds its attempt still unanswered (then as a time-out). A
// socket reply can come after the run has finished, so an outcome of a run may follow that
// run's runFinished. A row that the run skips because its previous attempt timed out is
// reported as NotProbed, without an echo.
class RunResults
{
public:
    virtual ~RunResults() = default;
    virtual void runStarted(const QDateTime &start, int rows)
    {
        (void)start;
        (void)rows;
    }
    virtual void rowOutcome(const RowOutcome &outcome) = 0;
    virtual void runFinished(const QDateTime &start, double seconds, int rows)
    {
        (void)start;
        (void)seconds;
        (void)rows;
    }
};

// Text of an outcome in exported files and metrics labels: ok, wrong_reply, error, timeout,
// not_probed.
QString SocketOutcomeKey(SocketOutcome outcome);
std::optional<SocketOutcome> SocketOutcomeFromKey(const QString &key);
