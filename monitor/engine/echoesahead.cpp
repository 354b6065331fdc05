/*
 * Sends ICMP echoes for rows ahead of time and hands out each outcome later. SendFor either sends
 * through the shared batch or starts a name lookup, which a poll timer then follows; settled moves
 * a looking row on to sent or to bad destination. Take waits in a nested event loop until its row
 * is settled, then clears the row. Socket notifiers and the poll timer end that wait early through
 * m_waiter.
 */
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

} // namespace

// One row's progress. `address` is the text the echo was meant for, the lookup members matter
// while Looking, and the ticket is valid once Sent.
struct EchoesAhead::Row
{
    enum class State { None, Unconvertible, Looking, Sent, BadDestination };
    State state = State::None;
    QString address;
    std::unique_ptr<HostLookup> lookup;
    Clock::time_point lookupDeadline;
    EchoBatch::Ticket ticket = 0;
};

EchoesAhead::EchoesAhead(QObject *parent)
    : QObject(parent)
{
    m_lookupPoll.setInterval(LookupPollMs);
    connect(&m_lookupPoll, &QTimer::timeout, this, &EchoesAhead::checkLookups);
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
    *row = Row{};
    row->address = address;
    const EchoAddress destination = ReadEchoAddress(address);
    switch (destination.kind) {
    case EchoAddress::Kind::Unconvertible:
        row->state = Row::State::Unconvertible;
        return;
    case EchoAddress::Kind::Target:
        send(*row, destination.target);
        return;
    case EchoAddress::Kind::HostName:
        row->lookup = std::make_unique<HostLookup>(address);
        row->lookupDeadline = Clock::now() + std::chrono::milliseconds(LookupTimeoutMs);
        row->state = Row::State::Looking;
        // A name may be answered at once, in which case settled sends its echo right here; a name
        // still pending joins the poll list.
        if (!settled(*row)) {
            m_looking.push_back(serial);
            m_lookupPoll.start();
        }
        return;
    }
}

void EchoesAhead::send(Row &row, const EchoTarget &target)
{
    row.lookup.reset();
    row.ticket = m_batch.Send(target, EchoPayload, EchoPayloadSize, EchoTimeoutMs);
    row.state = Row::State::Sent;
    // A caller that sends for many rows in a row lets no events run, so the notifiers cannot fire;
    // every 64th send therefore reads the replies itself.
    if (++m_sentSinceRead >= SendsPerRead) {
        m_sentSinceRead = 0;
        m_batch.ReadReplies();
    }
    watchNewSockets();
}

// Whether the row's outcome is known; a resolved name gets its echo sent here.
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
            // An answer without a target falls through to BadDestination, as does a lookup whose
            // deadline has passed.
            if (const std::optional<EchoTarget> target = row.lookup->Answer()) {
                send(row, *target);
                return m_batch.Settle(row.ticket);
            }
        } else if (Clock::now() < row.lookupDeadline) {
            return false;
        }
        row.lookup.reset();
        row.state = Row::State::BadDestination;
        return true;
    case Row::State::Sent:
        return m_batch.Settle(row.ticket);
    }
    return true;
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

std::optional<qint32> EchoesAhead::Take(int serial, const QString &address, EchoReply &reply)
{
    Row *row = &rowOf(serial);
    // The row's address may have changed since its echo went out: the echo then goes to
    // its address now.
    if (row->state == Row::State::None || row->address != address)
        SendFor(serial, address);
    while (!settled(*row)) {
        // A looking row wakes after at most 5 ms, or sooner if its lookup deadline is nearer; a
        // sent row may sleep until its echo's deadline unless a wake-up comes first.
        const Clock::time_point next =
            row->state == Row::State::Looking ? std::min(
                row->lookupDeadline, Clock::now() + std::chrono::milliseconds(LookupPollMs))
                                              : m_batch.Deadline(row->ticket);
        waitUntil(next);
    }

    // Copied out before the row is cleared, as the outcome is fetched by ticket afterwards. A
    // second Take for this serial finds State::None and sends a new echo.
    const Row::State state = row->state;
    const EchoBatch::Ticket ticket = row->ticket;
    *row = Row{}; // one outcome per echo
    switch (state) {
    case Row::State::None:
    case Row::State::Unconvertible:
        return std::nullopt;
    case Row::State::BadDestination:
        return SetBadDestination(reply);
    case Row::State::Looking:
    case Row::State::Sent:
        break;
    }
    // Just sent rows get here, since settled does not return true while a row is still Looking.
    return PingResult(m_batch.Outcome(ticket, reply), reply);
}
