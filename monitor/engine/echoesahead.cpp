#include "engine/echoesahead.h"

#include "engine/moduleping.h"
#include "platform/hostlookup.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <algorithm>

namespace {

using Clock = EchoBatch::Clock;

// How often names under lookup are checked while a row waits for one.
constexpr int LookupPollMs = 5;
// Sends between reads of the sockets, so that replies never pile up unread.
constexpr int SendsPerRead = 64;
// The longest a row waits for its series without a look; the pacer's signal wakes it
// as soon as any series has finished.
constexpr int SeriesPollMs = 50;

} // namespace

struct EchoesAhead::Row
{
    enum class State { None, Unconvertible, Looking, Sent, Paced, BadDestination };
    State state = State::None;
    QString address;
    std::unique_ptr<HostLookup> lookup;
    Clock::time_point lookupDeadline;
    EchoBatch::Ticket ticket = 0;        // the one echo (Sent)
    EchoesAheadPacer::Series series = 0; // the several (Paced)
    std::optional<EchoRun> run;          // the series' outcome, once taken
};

EchoesAhead::EchoesAhead(int count, int spacingMs, QObject *parent)
    : QObject(parent)
    , m_count(std::max(1, count))
{
    m_lookupPoll.setInterval(LookupPollMs);
    connect(&m_lookupPoll, &QTimer::timeout, this, &EchoesAhead::checkLookups);
    if (m_count == 1)
        return;
    m_pacer = std::make_unique<EchoesAheadPacer>(m_count, spacingMs);
    m_pacerNotifier =
        std::make_unique<QSocketNotifier>(m_pacer->finishedDescriptor(), QSocketNotifier::Read);
    connect(m_pacerNotifier.get(), &QSocketNotifier::activated, this, [this] {
        m_pacer->clearFinished();
        wakeWaiter();
    });
}

// Defined here because Row and HostLookup are incomplete types in the header.
EchoesAhead::~EchoesAhead() = default;

EchoesAhead::Row &EchoesAhead::rowOf(int serial)
{
    // Creates an empty row for a serial not seen before. References to elements of an
    // unordered_map survive a rehash, so Take can keep its pointer while events add other rows.
    return m_rows[serial];
}

void EchoesAhead::SendFor(int serial, const QString &address)
{
    Row *row = &rowOf(serial);
    forget(*row);
    row->address = address;
    const EchoAddress destination = ReadEchoAddress(address);
    switch (destination.kind) {
    case EchoAddress::Kind::Unconvertible:
        row->state = Row::State::Unconvertible;
        return;
    case EchoAddress::Kind::Target:
        startEchoes(*row, destination.target);
        return;
    case EchoAddress::Kind::HostName:
        row->lookup = std::make_unique<HostLookup>(address);
        row->lookupDeadline = Clock::now() + std::chrono::milliseconds(LookupTimeoutMs);
        row->state = Row::State::Looking;
        if (!settled(*row)) {
            m_looking.push_back(serial);
            m_lookupPoll.start();
        }
        return;
    }
}

// Clears the row for fresh echoes; a series still under way is left to the pacer.
void EchoesAhead::forget(Row &row)
{
    if (row.state == Row::State::Paced && !row.run)
        m_pacer->drop(row.series);
    row = Row{};
}

void EchoesAhead::startEchoes(Row &row, const EchoTarget &target)
{
    row.lookup.reset();
    if (m_pacer) {
        row.series = m_pacer->start(target);
        row.state = Row::State::Paced;
        return;
    }
    row.ticket = m_batch.Send(target, EchoPayload, EchoPayloadSize, EchoTimeoutMs);
    row.state = Row::State::Sent;
    if (++m_sentSinceRead >= SendsPerRead) {
        m_sentSinceRead = 0;
        m_batch.ReadReplies();
    }
    watchNewSockets();
}

// Whether the row's outcome is known; a resolved name gets its echoes started here.
bool EchoesAhead::settled(Row &row)
{
    switch (row.state) {
    case Row::State::None:
    case Row::State::Unconvertible:
    case Row::State::BadDestination:
        return true;
    case Row::State::Looking:
        // A name answered only after its wait is a bad destination, as with PingHost.
        if (row.lookup->DoneBy(row.lookupDeadline)) {
            if (const std::optional<EchoTarget> target = row.lookup->Answer()) {
                startEchoes(row, *target);
                return echoesSettled(row);
            }
        } else if (Clock::now() < row.lookupDeadline) {
            return false;
        }
        row.lookup.reset();
        row.state = Row::State::BadDestination;
        return true;
    case Row::State::Sent:
    case Row::State::Paced:
        return echoesSettled(row);
    }
    return true;
}

bool EchoesAhead::echoesSettled(Row &row)
{
    if (row.state == Row::State::Sent)
        return m_batch.Settle(row.ticket);
    if (!row.run)
        row.run = m_pacer->take(row.series);
    return row.run.has_value();
}

// When a waiting row may have moved on: its lookup checked, or its echo's time-out over
// (a reply or a finished series wakes the waiter earlier).
Clock::time_point EchoesAhead::nextWake(const Row &row) const
{
    switch (row.state) {
    case Row::State::Looking:
        return std::min(row.lookupDeadline, Clock::now() + std::chrono::milliseconds(LookupPollMs));
    case Row::State::Sent:
        return m_batch.Deadline(row.ticket);
    default:
        return Clock::now() + std::chrono::milliseconds(SeriesPollMs);
    }
}

void EchoesAhead::checkLookups()
{
    // The state test comes first: a row that was taken or sent since it was listed leaves the list
    // without a call to settled. For the others settled also sends the echo of a name just
    // resolved.
    const auto stillLooking = [this](int serial) {
        Row &row = rowOf(serial);
        return row.state == Row::State::Looking && !settled(row);
    };
    const auto done = std::stable_partition(m_looking.begin(), m_looking.end(), stillLooking);
    // Worked out before the erase, which invalidates `done`.
    const bool changed = done != m_looking.end();
    m_looking.erase(done, m_looking.end());
    if (m_looking.empty())
        m_lookupPoll.stop();
    if (changed)
        wakeWaiter();
}

void EchoesAhead::watchNewSockets()
{
    // Goes by count: the number of notifiers is the index of the first descriptor not yet watched,
    // so Descriptors must keep its earlier entries in place.
    const std::vector<int> fds = m_batch.Descriptors();
    while (m_notifiers.size() < fds.size()) {
        auto notifier =
            std::make_unique<QSocketNotifier>(fds[m_notifiers.size()], QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
            m_batch.ReadReplies();
            wakeWaiter();
        });
        m_notifiers.push_back(std::move(notifier));
    }
}

void EchoesAhead::wakeWaiter()
{
    // Null when no row is waiting; replies read then stay with the batch until Take asks for them.
    if (m_waiter)
        m_waiter->quit();
}

// Runs events until something the waiting row may need happens, or until the time.
void EchoesAhead::waitUntil(Clock::time_point until)
{
    // Rounded up so that the timer does not end before the deadline: 0.4 ms left waits 1 ms, where
    // rounding down would return at once and make Take spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(left));
    // The loop lives on this stack frame, so the pointer is cleared as soon as exec returns.
    m_waiter = &loop;
    loop.exec();
    m_waiter = nullptr;
}

EchoRun EchoesAhead::outcomeOf(const Row &row)
{
    if (row.run)
        return *row.run;
    EchoRun run;
    run.asked = m_count;
    if (row.state != Row::State::Sent) {
        // Nothing went out: every echo of the run failed before sending.
        SetBadDestination(run.reply);
        run.sent = m_count;
        return run;
    }
    run.sent = 1;
    if (m_batch.Outcome(row.ticket, run.reply) > 0)
        run.roundTripsUs = {qint64(run.reply.RoundTripUs)};
    return run;
}

EchoRun EchoesAhead::Take(int serial, const QString &address)
{
    Row *row = &rowOf(serial);
    // The row's address may have changed since its echoes went out: they then go to its
    // address now.
    if (row->state == Row::State::None || row->address != address)
        SendFor(serial, address);
    while (!settled(*row))
        waitUntil(nextWake(*row));
    EchoRun run = outcomeOf(*row);
    *row = Row{}; // one outcome per echo
    return run;
}
