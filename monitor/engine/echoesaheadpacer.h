#pragma once

#include "engine/pingstats.h"
#include "platform/icmpecho.h"

#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Several echoes per server on a thread of its own: each series' first echo goes out as
// soon as it is started, every next one a spacing after the one before, whatever the
// caller's thread is doing meanwhile. The sending and the reading thus run beside the
// task run's row loop instead of adding to it, and all servers' series interleave.
class EchoesAheadPacer final
{
public:
    using Series = quint64;

    EchoesAheadPacer(int count, int spacingMs);
    ~EchoesAheadPacer();
    EchoesAheadPacer(const EchoesAheadPacer &) = delete;
    EchoesAheadPacer &operator=(const EchoesAheadPacer &) = delete;

    // Starts a series to the target; returns at once.
    Series start(const EchoTarget &target);
    // The series' echoes once every one is settled (and then forgets it), else nullopt.
    std::optional<EchoRun> take(Series series);
    // A series no longer wanted: its outcome is dropped when it comes.
    void drop(Series series);
    // Readable whenever a series has finished since the last clearFinished.
    int finishedDescriptor() const { return m_finishedFd; }
    void clearFinished();

private:
    struct Paced;
    struct Due
    {
        EchoBatch::Clock::time_point at;
        Series series;
        bool operator>(const Due &other) const { return at > other.at; }
    };
    void loop();
    void startIncoming(std::unordered_map<Series, Paced> &active);
    void sendEcho(Series series, Paced &paced);
    void settleTickets(std::unordered_map<Series, Paced> &active);
    void finish(Series series, const Paced &paced);
    int waitMs(bool busy) const;

    const int m_count;
    const std::chrono::milliseconds m_spacing;
    // The worker's own.
    EchoBatch m_batch;
    std::vector<Series> m_owner; // by ticket
    std::vector<Due> m_due;      // a heap, earliest first
    int m_sentSinceRead = 0;
    // Shared with the caller's thread, under the mutex.
    std::mutex m_mutex;
    std::vector<std::pair<Series, EchoTarget>> m_incoming;
    std::unordered_map<Series, EchoRun> m_finished;
    std::unordered_set<Series> m_dropped;
    Series m_next = 0; // the caller's thread only
    int m_wakeFd = -1;
    int m_finishedFd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
