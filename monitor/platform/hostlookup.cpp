#include "platform/hostlookup.h"

#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

using Clock = std::chrono::steady_clock;

struct HostLookupState
{
    bool done = false;
    std::optional<EchoTarget> address;
    Clock::time_point finished;
};

namespace {

// How long an answer is reused before the name is looked up again.
constexpr auto AnswerLifetime = std::chrono::seconds(60);
// Threads that may hang in the resolver at once; further names wait in a queue.
constexpr int MaxLookupThreads = 16;

// One lookup per name at a time, shared by every caller that waits for it. Kept for
// the whole run and never destroyed: a lookup thread may still finish during exit.
struct Lookups
{
    std::mutex mutex;
    std::condition_variable answered;
    std::map<std::string, std::shared_ptr<HostLookupState>> byName;
    std::deque<std::pair<std::string, std::shared_ptr<HostLookupState>>> queued;
    int threads = 0;
};

Lookups &lookups()
{
    static auto *instance = new Lookups;
    return *instance;
}

std::optional<EchoTarget> resolve(const std::string &name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::optional<EchoTarget> ipv4;
    std::optional<EchoTarget> ipv6;
    for (const addrinfo *at = found; at && !ipv4; at = at->ai_next) {
        if (!at->ai_addr)
            continue;
        if (at->ai_family == AF_INET) {
            ipv4 =
                EchoTarget::V4(reinterpret_cast<const sockaddr_in *>(at->ai_addr)->sin_addr.s_addr);
        } else if (at->ai_family == AF_INET6 && !ipv6) {
            const auto *address = reinterpret_cast<const sockaddr_in6 *>(at->ai_addr);
            EchoTarget target;
            target.family = EchoTarget::Family::IPv6;
            std::memcpy(target.ipv6.data(), &address->sin6_addr, target.ipv6.size());
            target.scopeId = address->sin6_scope_id;
            ipv6 = target;
        }
    }
    ::freeaddrinfo(found);
    return ipv4 ? ipv4 : ipv6;
}

// Takes queued names until none is left. Runs on a thread of its own.
void serveQueue()
{
    Lookups &all = lookups();
    std::unique_lock lock(all.mutex);
    while (!all.queued.empty()) {
        auto [name, lookup] = std::move(all.queued.front());
        all.queued.pop_front();
        lock.unlock();
        const std::optional<EchoTarget> address = resolve(name);
        lock.lock();
        lookup->address = address;
        lookup->finished = Clock::now();
        lookup->done = true;
        all.answered.notify_all();
    }
    --all.threads;
}

bool isFresh(const HostLookupState &lookup, Clock::time_point now)
{
    return !lookup.done || (lookup.address && now - lookup.finished < AnswerLifetime);
}

} // namespace

HostLookup::HostLookup(const QString &name)
{
    // Names in other scripts go to the resolver in their ASCII form.
    const QByteArray ace = QUrl::toAce(name.trimmed());
    if (ace.isEmpty()) {
        m_state = std::make_shared<HostLookupState>();
        m_state->done = true;
        return;
    }
    const std::string key = ace.toLower().toStdString();

    Lookups &all = lookups();
    const std::lock_guard lock(all.mutex);
    std::shared_ptr<HostLookupState> &slot = all.byName[key];
    if (!slot || !isFresh(*slot, Clock::now())) {
        slot = std::make_shared<HostLookupState>();
        all.queued.emplace_back(key, slot);
        if (all.threads < MaxLookupThreads) {
            try {
                std::thread(serveQueue).detach();
                ++all.threads;
            } catch (const std::system_error &) {
                if (all.threads == 0) {
                    // No thread to be had and none to serve the queue: the name fails
                    // this time.
                    all.queued.pop_back();
                    slot->done = true;
                    slot->finished = Clock::now();
                }
            }
        }
    }
    m_state = slot;
}

bool HostLookup::Done() const
{
    const std::lock_guard lock(lookups().mutex);
    return m_state->done;
}

bool HostLookup::DoneBy(Clock::time_point time) const
{
    const std::lock_guard lock(lookups().mutex);
    return m_state->done && m_state->finished <= time;
}

std::optional<EchoTarget> HostLookup::Answer() const
{
    const std::lock_guard lock(lookups().mutex);
    return m_state->done ? m_state->address : std::nullopt;
}

std::optional<EchoTarget> HostLookup::Wait(int timeoutMs) const
{
    Lookups &all = lookups();
    std::unique_lock lock(all.mutex);
    all.answered.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                          [this] { return m_state->done; });
    return m_state->done ? m_state->address : std::nullopt;
}
