#include "platform/hostlookup.h"

#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long an answer is reused before the name is looked up again.
constexpr auto AnswerLifetime = std::chrono::seconds(60);
// Lookups that may hang in the resolver at once; past that a name fails at once
// instead of starting yet another thread.
constexpr int MaxLookupsUnderWay = 16;

struct Lookup
{
    bool done = false;
    std::optional<quint32> address;
    Clock::time_point finished;
};

// One lookup per name at a time, shared by every caller that waits for it. Kept for
// the whole run and never destroyed: a lookup thread may still finish during exit.
struct Lookups
{
    std::mutex mutex;
    std::condition_variable answered;
    std::map<std::string, std::shared_ptr<Lookup>> byName;
    int underWay = 0;
};

Lookups &lookups()
{
    static auto *instance = new Lookups;
    return *instance;
}

std::optional<quint32> resolve(const std::string &name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::optional<quint32> address;
    for (const addrinfo *at = found; at && !address; at = at->ai_next) {
        if (at->ai_family == AF_INET && at->ai_addr)
            address = reinterpret_cast<const sockaddr_in *>(at->ai_addr)->sin_addr.s_addr;
    }
    ::freeaddrinfo(found);
    return address;
}

bool isFresh(const Lookup &lookup, Clock::time_point now)
{
    return !lookup.done || (lookup.address && now - lookup.finished < AnswerLifetime);
}

} // namespace

std::optional<quint32> LookupIPv4(const QString &name, int timeoutMs)
{
    // Names in other scripts go to the resolver in their ASCII form.
    const QByteArray ace = QUrl::toAce(name.trimmed());
    if (ace.isEmpty())
        return std::nullopt;
    const std::string key = ace.toLower().toStdString();

    Lookups &all = lookups();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(all.mutex);
    std::shared_ptr<Lookup> &slot = all.byName[key];
    if (!slot || !isFresh(*slot, Clock::now())) {
        if (all.underWay >= MaxLookupsUnderWay)
            return std::nullopt;
        auto started = std::make_shared<Lookup>();
        try {
            std::thread([key, started] {
                const std::optional<quint32> address = resolve(key);
                Lookups &shared = lookups();
                const std::lock_guard done(shared.mutex);
                started->address = address;
                started->finished = Clock::now();
                started->done = true;
                --shared.underWay;
                shared.answered.notify_all();
            }).detach();
        } catch (const std::system_error &) {
            return std::nullopt; // no thread to be had: the name fails this time
        }
        ++all.underWay;
        slot = started;
    }
    const std::shared_ptr<Lookup> lookup = slot;
    all.answered.wait_until(lock, deadline, [&] { return lookup->done; });
    return lookup->done ? lookup->address : std::nullopt;
}
