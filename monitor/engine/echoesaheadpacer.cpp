/*
 * Sends series of echoes from a worker thread and hands each series' outcome back to the caller.
 * start() queues a target under the mutex and wakes the worker through an eventfd; the worker
 * sends the first echo, keeps later ones in a heap by due time, and traces settled tickets back to
 * their series. A finished series is stored under the mutex and announced on a second eventfd,
 * after which take() removes it. Once running, only the worker touches the batch, the ticket
 * owners and the heap, so these need no lock.
 */
#include "engine/echoesaheadpacer.h"

#include "engine/moduleping.h"

#include <algorithm>
#include <functional>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = EchoBatch::Clock;

// The longest the worker sleeps while echoes are out: time-outs are found this late at
// most.
constexpr int BusyWaitMs = 5;
// Sends between reads of the sockets, so that a burst's replies never overflow them.
constexpr int SendsPerRead = 64;

void signal(int fd)
{
    const quint64 one = 1;
    (void)!::write(fd, &one, sizeof one);
}

// A single read resets the eventfd to zero however many signals have piled up; being non-blocking,
// it also returns at once when there were none.
void drain(int fd)
{
    quint64 count = 0;
    (void)!::read(fd, &count, sizeof count);
}

} // namespace

struct EchoesAheadPacer::Paced
{
    EchoTarget target;
    std::vector<EchoBatch::Ticket> tickets;
    int outstanding = 0;
};

EchoesAheadPacer::EchoesAheadPacer(int count, int spacingMs)
    : m_count(std::max(1, count))
    , m_spacing(std::max(1, spacingMs))
    , m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_finishedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_thread = std::thread([this] { loop(); });
}

EchoesAheadPacer::~EchoesAheadPacer()
{
    // The flag goes up before the signal because an idle worker sleeps without a time-out; the
    // descriptors are closed only after the join, as the worker polls and signals them until then.
    m_stop = true;
    signal(m_wakeFd);
    m_thread.join();
    ::close(m_wakeFd);
    ::close(m_finishedFd);
}

EchoesAheadPacer::Series EchoesAheadPacer::start(const EchoTarget &target)
{
    const Series series = ++m_next;
    bool wasIdle = false;
    {
        const std::lock_guard lock(m_mutex);
        // A non-empty list means an earlier start() has signalled the worker and it has yet to
        // collect the list, so one signal serves the whole burst.
        wasIdle = m_incoming.empty();
        m_incoming.emplace_back(series, target);
    }
    if (wasIdle)
        signal(m_wakeFd);
    return series;
}

std::optional<EchoRun> EchoesAheadPacer::take(Series series)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_finished.find(series);
    if (found == m_finished.end())
        return std::nullopt;
    EchoRun run = std::move(found->second);
    m_finished.erase(found);
    return run;
}

void EchoesAheadPacer::drop(Series series)
{
    const std::lock_guard lock(m_mutex);
    if (m_finished.erase(series) == 0)
        m_dropped.insert(series);
}

// Call this before the take() calls it leads to: a series that finishes in between then signals
// again, whereas clearing afterwards could swallow its signal.
void EchoesAheadPacer::clearFinished()
{
    drain(m_finishedFd);
}

void EchoesAheadPacer::loop()
{
    std::unordered_map<Series, Paced> active;
    while (!m_stop) {
        startIncoming(active);
        const Clock::time_point now = Clock::now();
        while (!m_due.empty() && m_due.front().at <= now) {
            const Series series = m_due.front().series;
            std::pop_heap(m_due.begin(), m_due.end(), std::greater<>());
            m_due.pop_back();
            // The series is still in `active`: one with a due entry has sent fewer than m_count
            // echoes, and settleTickets() keeps such a series.
            sendEcho(series, active[series]);
        }
        // The clock is read before the sockets, so a reply that came in time counts.
        const Clock::time_point readAt = Clock::now();
        m_batch.ReadReplies();
        m_batch.ExpireBefore(readAt);
        settleTickets(active);

        std::vector<pollfd> watches{{m_wakeFd, POLLIN, 0}};
        for (const int fd : m_batch.Descriptors())
            watches.push_back({fd, POLLIN, 0});
        if (::poll(watches.data(), nfds_t(watches.size()), waitMs(!active.empty())) > 0
            && (watches[0].revents & POLLIN))
            drain(m_wakeFd);
    }
}

void EchoesAheadPacer::startIncoming(std::unordered_map<Series, Paced> &active)
{
    std::vector<std::pair<Series, EchoTarget>> incoming;
    {
        const std::lock_guard lock(m_mutex);
        incoming.swap(m_incoming);
    }
    for (const auto &[series, target] : incoming) {
        Paced &paced = active[series];
        paced.target = target;
        sendEcho(series, paced);
    }
}

void EchoesAheadPacer::sendEcho(Series series, Paced &paced)
{
    const EchoBatch::Ticket ticket =
        m_batch.Send(paced.target, EchoPayload, EchoPayloadSize, EchoTimeoutMs);
    if (m_owner.size() <= ticket)
        m_owner.resize(ticket + 1);
    m_owner[ticket] = series;
    paced.tickets.push_back(ticket);
    ++paced.outstanding;
    if (++m_sentSinceRead >= SendsPerRead) {
        m_sentSinceRead = 0;
        m_batch.ReadReplies();
    }
    if (int(paced.tickets.size()) < m_count) {
        m_due.push_back({Clock::now() + m_spacing, series});
        std::push_heap(m_due.begin(), m_due.end(), std::greater<>());
    }
}

void EchoesAheadPacer::settleTickets(std::unordered_map<Series, Paced> &active)
{
    for (const EchoBatch::Ticket ticket : m_batch.TakeSettled()) {
        const auto found = active.find(m_owner[ticket]);
        if (found == active.end())
            continue;
        Paced &paced = found->second;
        // With m_count 3, a reply to the first echo before the second is sent leaves outstanding
        // at 0 but only 1 ticket, so the series goes on.
        if (--paced.outstanding > 0 || int(paced.tickets.size()) < m_count)
            continue;
        finish(found->first, paced);
        active.erase(found);
    }
}

// The series' outcome for the caller: the round trips of the answered echoes in send
// order, and the echo the row shows (the last answered one, else the last one).
void EchoesAheadPacer::finish(Series series, const Paced &paced)
{
    EchoRun run;
    run.asked = m_count;
    run.sent = int(paced.tickets.size());
    bool answered = false;
    for (const EchoBatch::Ticket ticket : paced.tickets) {
        EchoReply reply;
        if (m_batch.Outcome(ticket, reply) > 0) {
            run.roundTripsUs.push_back(qint64(reply.RoundTripUs));
            run.reply = reply;
            answered = true;
        } else if (!answered) {
            run.reply = reply;
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_dropped.erase(series) == 0)
            m_finished.emplace(series, std::move(run));
    }
    // A dropped series signals too, so a woken caller must expect take() to return nullopt.
    signal(m_finishedFd);
}

int EchoesAheadPacer::waitMs(bool busy) const
{
    if (!busy)
        return -1;
    if (m_due.empty())
        return BusyWaitMs;
    // Rounded up so that the worker does not spin through the last fraction: 0.4 ms left waits 1
    // ms, 12 ms waits 5, an overdue send 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(m_due.front().at - Clock::now()).count();
    return int(std::clamp<qint64>(left, 0, BusyWaitMs));
}
