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

int msUntil(Clock::time_point at)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
    return int(std::max<qint64>(0, left));
}

} // namespace

struct EchoesAhead::Row
{
    enum class State { None, Unconvertible, Looking, Sent, BadDestination };
    State state = State::None;
    QString address;
    std::unique_ptr<HostLookup> lookup;
    Clock::time_point lookupDeadline;
    EchoTarget target;
    std::vector<EchoBatch::Ticket> tickets; // the echoes sent so far, in order
    Clock::time_point nextDue;              // of the next echo, while some are left
    quint64 generation = 0;
};

EchoesAhead::EchoesAhead(int count, int spacingMs, QObject *parent)
    : QObject(parent)
    , m_count(std::max(1, count))
    , m_spacing(std::max(1, spacingMs))
{
    m_lookupPoll.setInterval(LookupPollMs);
    connect(&m_lookupPoll, &QTimer::timeout, this, &EchoesAhead::checkLookups);
    m_spacingTimer.setSingleShot(true);
    m_spacingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_spacingTimer, &QTimer::timeout, this, &EchoesAhead::sendDue);
}

EchoesAhead::~EchoesAhead() = default;

EchoesAhead::Row &EchoesAhead::rowOf(int serial)
{
    return m_rows[serial];
}

void EchoesAhead::SendFor(int serial, const QString &address)
{
    sendDue();
    Row *row = &rowOf(serial);
    *row = Row{};
    row->address = address;
    row->generation = ++m_generation;
    const EchoAddress destination = ReadEchoAddress(address);
    switch (destination.kind) {
    case EchoAddress::Kind::Unconvertible:
        row->state = Row::State::Unconvertible;
        return;
    case EchoAddress::Kind::Target:
        startEchoes(serial, *row, destination.target);
        return;
    case EchoAddress::Kind::HostName:
        row->lookup = std::make_unique<HostLookup>(address);
        row->lookupDeadline = Clock::now() + std::chrono::milliseconds(LookupTimeoutMs);
        row->state = Row::State::Looking;
        if (!settled(serial, *row)) {
            m_looking.push_back(serial);
            m_lookupPoll.start();
        }
        return;
    }
}

void EchoesAhead::startEchoes(int serial, Row &row, const EchoTarget &target)
{
    row.lookup.reset();
    row.target = target;
    row.state = Row::State::Sent;
    sendNext(serial, row);
    armSpacing();
}

// Sends the row's next echo and, while more are to come, books the one after.
void EchoesAhead::sendNext(int serial, Row &row)
{
    row.tickets.push_back(m_batch.Send(row.target, EchoPayload, EchoPayloadSize, EchoTimeoutMs));
    if (int(row.tickets.size()) < m_count) {
        row.nextDue = Clock::now() + m_spacing;
        m_due.push({row.nextDue, serial, row.generation});
    }
    if (++m_sentSinceRead >= SendsPerRead) {
        m_sentSinceRead = 0;
        m_batch.ReadReplies();
    }
    watchNewSockets();
}

// Sends every echo whose time has come, in the order they fell due. An entry of a row
// that has been taken or sent afresh since is dropped.
void EchoesAhead::sendDue()
{
    if (m_due.empty())
        return;
    const Clock::time_point now = Clock::now();
    while (!m_due.empty() && m_due.top().at <= now) {
        const Due due = m_due.top();
        m_due.pop();
        const auto found = m_rows.find(due.serial);
        if (found == m_rows.end() || found->second.generation != due.generation)
            continue;
        sendNext(due.serial, found->second);
    }
    armSpacing();
}

void EchoesAhead::armSpacing()
{
    if (m_due.empty()) {
        m_spacingTimer.stop();
        return;
    }
    const int ms = msUntil(m_due.top().at);
    if (!m_spacingTimer.isActive() || m_spacingTimer.remainingTime() > ms)
        m_spacingTimer.start(ms);
}

// Whether the row's outcome is known; a resolved name gets its first echo sent here.
bool EchoesAhead::settled(int serial, Row &row)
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
                startEchoes(serial, row, *target);
                return echoesSettled(row);
            }
        } else if (Clock::now() < row.lookupDeadline) {
            return false;
        }
        row.lookup.reset();
        row.state = Row::State::BadDestination;
        return true;
    case Row::State::Sent:
        return echoesSettled(row);
    }
    return true;
}

bool EchoesAhead::echoesSettled(Row &row)
{
    if (int(row.tickets.size()) < m_count)
        return false;
    return std::all_of(row.tickets.begin(), row.tickets.end(),
                       [this](EchoBatch::Ticket ticket) { return m_batch.Settle(ticket); });
}

// When a waiting row may have moved on: its lookup checked, its next echo due, or its
// last echo's time-out over (a reply wakes the waiter earlier).
Clock::time_point EchoesAhead::nextWake(const Row &row) const
{
    if (row.state == Row::State::Looking)
        return std::min(row.lookupDeadline, Clock::now() + std::chrono::milliseconds(LookupPollMs));
    if (int(row.tickets.size()) < m_count)
        return row.nextDue;
    return m_batch.Deadline(row.tickets.back());
}

void EchoesAhead::checkLookups()
{
    const auto stillLooking = [this](int serial) {
        Row &row = rowOf(serial);
        return row.state == Row::State::Looking && !settled(serial, row);
    };
    const auto done = std::stable_partition(m_looking.begin(), m_looking.end(), stillLooking);
    const bool changed = done != m_looking.end();
    m_looking.erase(done, m_looking.end());
    if (m_looking.empty())
        m_lookupPoll.stop();
    if (changed)
        wakeWaiter();
}

void EchoesAhead::watchNewSockets()
{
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
    if (m_waiter)
        m_waiter->quit();
}

// Runs events until something the waiting row may need happens, or until the time.
void EchoesAhead::waitUntil(Clock::time_point until)
{
    const int left = msUntil(until);
    if (left <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(left);
    m_waiter = &loop;
    loop.exec();
    m_waiter = nullptr;
}

EchoRun EchoesAhead::outcomeOf(const Row &row)
{
    EchoRun run;
    run.asked = m_count;
    if (row.state != Row::State::Sent) {
        // Nothing went out: every echo of the run failed before sending.
        SetBadDestination(run.reply);
        run.sent = m_count;
        return run;
    }
    run.sent = int(row.tickets.size());
    bool answered = false;
    for (const EchoBatch::Ticket ticket : row.tickets) {
        EchoReply reply;
        if (m_batch.Outcome(ticket, reply) > 0) {
            run.roundTripsUs.push_back(qint64(reply.RoundTripUs));
            run.reply = reply;
            answered = true;
        } else if (!answered) {
            run.reply = reply;
        }
    }
    return run;
}

EchoRun EchoesAhead::Take(int serial, const QString &address)
{
    Row *row = &rowOf(serial);
    // The row's address may have changed since its echoes went out: they then go to its
    // address now.
    if (row->state == Row::State::None || row->address != address)
        SendFor(serial, address);
    for (;;) {
        sendDue();
        if (settled(serial, *row))
            break;
        waitUntil(nextWake(*row));
    }
    EchoRun run = outcomeOf(*row);
    *row = Row{}; // one outcome per echo
    return run;
}
