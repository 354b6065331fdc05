/*
 * Follows non-blocking connects to their end through one epoll set and one timer. Watching
 * registers the socket under a new ticket and queues its deadline; the notifier or the timer then
 * finishes the ticket, whichever comes first, and the outcome runs once from the event loop. The
 * map of attempts decides what is still alive, so events and deadlines whose ticket is no longer
 * in it are skipped. Nothing here takes a lock, so calls belong on the application's thread.
 */
#include "platform/pendingconnects.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <queue>
#include <unordered_map>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Attempt
{
    int fd;
    PendingConnects::Outcome outcome;
};

struct Deadline
{
    Clock::time_point at;
    quint64 ticket;
    // The earliest deadline on top of the queue.
    bool operator<(const Deadline &other) const { return at > other.at; }
};

// The watched attempts of the application's thread. Its notifier and timer belong to
// the application object, so they go with it; a later application gets a fresh set.
class Watcher final : public QObject
{
public:
    explicit Watcher(QObject *parent)
        : QObject(parent)
        , m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { expire(); });
        if (m_epoll < 0)
            return;
        m_notifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { collect(); });
    }
    ~Watcher() override
    {
        // The notifier has to go before the descriptor it watches is closed.
        delete m_notifier;
        if (m_epoll >= 0)
            ::close(m_epoll);
    }

    quint64 watch(int fd, int timeoutMs, PendingConnects::Outcome outcome)
    {
        if (m_epoll < 0) {
            errno = EMFILE;
            return 0;
        }
        // Tickets count up from 1 and are not reused, so a leftover deadline cannot hit a newer
        // attempt that got the same descriptor number; 0 stays free to mean failure.
        const quint64 ticket = ++m_lastTicket;
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.u64 = ticket;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0)
            return 0;
        m_attempts.emplace(ticket, Attempt{fd, std::move(outcome)});
        const Clock::time_point at = Clock::now() + std::chrono::milliseconds(timeoutMs);
        const bool earliest = m_deadlines.empty() || at < m_deadlines.top().at;
        m_deadlines.push({at, ticket});
        // The timer is set again only when this deadline comes before the one it waits for: with
        // 30000 ms running, a new 5000 ms attempt shortens the wait, while another 30000 ms one
        // leaves it alone.
        if (earliest || !m_timer.isActive())
            scheduleExpiry();
        return ticket;
    }

    // To be called while the descriptor is still open: its number takes it out of the epoll set,
    // and after a close that number could belong to another socket.
    void forget(quint64 ticket)
    {
        const auto found = m_attempts.find(ticket);
        if (found == m_attempts.end())
            return;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, found->second.fd, nullptr);
        m_attempts.erase(found);
    }

    int count() const { return int(m_attempts.size()); }

private:
    // Takes the attempt out before its outcome runs, which may start another.
    void finish(quint64 ticket, int error)
    {
        const auto found = m_attempts.find(ticket);
        if (found == m_attempts.end())
            return;
        // Moved out first, because forget destroys the attempt that holds it.
        PendingConnects::Outcome outcome = std::move(found->second.outcome);
        forget(ticket);
        outcome(error);
    }

    void collect()
    {
        epoll_event events[256];
        int ready;
        do {
            ready = ::epoll_wait(m_epoll, events, 256, 0);
            for (int e = 0; e < ready; ++e) {
                const quint64 ticket = events[e].data.u64;
                const auto found = m_attempts.find(ticket);
                // An outcome run earlier in this batch may have forgotten this ticket.
                if (found == m_attempts.end())
                    continue;
                int error = 0;
                socklen_t size = sizeof error;
                // Writable means only that the connect has ended; SO_ERROR tells how, with 0 for
                // connected.
                if (::getsockopt(found->second.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
                finish(ticket, error);
            }
        } while (ready == 256);
    }

    void expire()
    {
        const Clock::time_point now = Clock::now();
        while (!m_deadlines.empty() && m_deadlines.top().at <= now) {
            const quint64 ticket = m_deadlines.top().ticket;
            // Popped before the outcome runs, which may watch another socket and so change the top
            // of the queue.
            m_deadlines.pop();
            finish(ticket, ETIMEDOUT);
        }
        scheduleExpiry();
    }

    // Deadlines of attempts already finished are dropped as the timer reaches them.
    void scheduleExpiry()
    {
        while (!m_deadlines.empty() && !m_attempts.contains(m_deadlines.top().ticket))
            m_deadlines.pop();
        if (m_deadlines.empty()) {
            m_timer.stop();
            return;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadlines.top().at
                                                                                - Clock::now());
        // The wait is cut to whole milliseconds, so 0.6 ms left gives 0. If the timer fires that
        // early, expire finds nothing due and schedules again. A deadline already past is raised
        // to 0.
        m_timer.start(std::max<qint64>(0, wait.count()));
    }

    int m_epoll;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_timer;
    quint64 m_lastTicket = 0;
    std::unordered_map<quint64, Attempt> m_attempts;
    std::priority_queue<Deadline> m_deadlines;
};

Watcher *watcher()
{
    // Becomes null when the application object deletes its watcher, so the next call makes a new
    // one, or returns null while there is no application.
    static QPointer<Watcher> current;
    if (!current && QCoreApplication::instance())
        current = new Watcher(QCoreApplication::instance());
    return current;
}

} // namespace

namespace PendingConnects {

quint64 Watch(int fd, int timeoutMs, Outcome outcome)
{
    Watcher *w = watcher();
    if (!w) {
        errno = EINVAL;
        return 0;
    }
    return w->watch(fd, timeoutMs, std::move(outcome));
}

void Forget(quint64 ticket)
{
    if (Watcher *w = watcher())
        w->forget(ticket);
}

int Count()
{
    Watcher *w = watcher();
    return w ? w->count() : 0;
}

} // namespace PendingConnects
