// ICMP and ICMPv6 echoes over Linux ICMP sockets: the batch of echoes in flight and the
// single echo. The sockets are set up in icmpsockets_linux.cpp (the unprivileged
// datagram kind first, else a raw socket, which needs CAP_NET_RAW), what they hand over
// is read in icmppackets_linux.cpp. Only system calls are used here, so the echo also
// works in a process that has just been forked.

#include "platform/icmpecho.h"

#include "platform/icmppackets_linux.h"
#include "platform/icmpsockets_linux.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <tuple>
#include <unordered_map>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace icmp;
using Clock = EchoBatch::Clock;

// Messages read from one socket per read, so a flood of foreign ICMP cannot hold the
// caller; the rest is read at the next call.
constexpr int MaxMessagesPerRead = 4096;

bool isIPv6(const EchoTarget &target)
{
    return target.family == EchoTarget::Family::IPv6;
}

bool isUnspecified(const EchoTarget &target)
{
    if (!isIPv6(target))
        return target.ipv4 == 0;
    return std::all_of(target.ipv6.begin(), target.ipv6.end(), [](quint8 b) { return b == 0; });
}

bool sameAddress(const EchoTarget &a, const EchoTarget &b)
{
    if (a.family != b.family)
        return false;
    return isIPv6(a) ? a.ipv6 == b.ipv6 : a.ipv4 == b.ipv4;
}

// A fresh identifier and sequence number for every echo on a raw socket, so that
// replies to other echoes (of this process or of another one) never match.
std::pair<quint16, quint16> nextIdentity()
{
    static std::atomic<quint32> counter{0};
    const quint32 n = counter.fetch_add(1, std::memory_order_relaxed);
    const auto pid = quint32(::getpid());
    const auto identifier = quint16((pid * 0x9E37u) ^ (n >> 16));
    return {htons(identifier), htons(quint16(n))};
}

void setNoReply(EchoReply &reply, quint32 status)
{
    reply.Status = status;
    reply.RoundTripTime = NoReplyRoundTripTime;
}

// Why a request is settled before anything is sent, if it is.
std::optional<quint32> refusalOf(const EchoTarget &target, const char *payload, int payloadSize)
{
    if (payloadSize < 0 || (payloadSize > 0 && !payload))
        return IpBadReq;
    if (payloadSize > EchoDataSize)
        return IpBufTooSmall;
    // The local host would answer an echo to 0.0.0.0 or :: itself.
    if (isUnspecified(target))
        return IpBadDestination;
    return std::nullopt;
}

// The echo request message: header with identifier and sequence (network byte order),
// then the payload. Returns its size.
size_t buildRequest(unsigned char (&request)[IcmpHeaderSize + EchoDataSize], bool ipv6,
                    quint16 identifier, quint16 sequence, const char *payload, int payloadSize)
{
    std::memset(request, 0, sizeof request);
    request[0] = ipv6 ? Icmp6EchoRequest : IcmpEchoRequest;
    std::memcpy(request + 4, &identifier, 2);
    std::memcpy(request + 6, &sequence, 2);
    if (payloadSize > 0)
        std::memcpy(request + IcmpHeaderSize, payload, size_t(payloadSize));
    const size_t size = IcmpHeaderSize + size_t(payloadSize);
    // The kernel writes the ICMPv6 checksum itself (it covers the addresses).
    if (!ipv6) {
        const quint16 checksum = htons(InternetChecksum(request, size));
        std::memcpy(request + 2, &checksum, 2);
    }
    return size;
}

// The socket address of a target; returns its size.
socklen_t destinationOf(const EchoTarget &target, sockaddr_storage &to)
{
    to = {};
    if (isIPv6(target)) {
        auto &to6 = reinterpret_cast<sockaddr_in6 &>(to);
        to6.sin6_family = AF_INET6;
        std::memcpy(&to6.sin6_addr, target.ipv6.data(), target.ipv6.size());
        to6.sin6_scope_id = target.scopeId;
        return sizeof to6;
    }
    auto &to4 = reinterpret_cast<sockaddr_in &>(to);
    to4.sin_family = AF_INET;
    to4.sin_addr.s_addr = target.ipv4;
    return sizeof to4;
}

qint64 realTimeUs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

quint16 InternetChecksum(const unsigned char *data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

struct EchoBatch::State
{
    struct Echo
    {
        EchoTarget target;
        int timeoutMs = 0;
        qint64 sentUs = 0; // real-time clock, to compare with the kernel's stamps
        Clock::time_point deadline;
        quint64 key = 0;
        bool waiting = false;
        bool settled = false;
        int replies = 0;
        EchoReply reply;
    };

    std::vector<Channel> channels;
    int current[2] = {-1, -1}; // channel in use per family (IPv4, IPv6)
    bool refused[2] = {false, false};
    std::vector<Echo> echoes;
    std::vector<Ticket> newlySettled; // since the last TakeSettled
    Ticket firstUnexpired = 0;        // echoes before it are past their deadline
    std::unordered_map<quint64, Ticket> waiting;
    Message message;
    Now now = &Clock::now;

    ~State()
    {
        for (const Channel &channel : channels)
            ::close(channel.fd);
    }

    static quint64 keyOf(size_t channel, quint16 identifier, quint16 sequence)
    {
        return quint64(channel) << 32 | quint64(identifier) << 16 | sequence;
    }

    // The channel for the next echo of a family; a datagram socket's 16-bit sequence
    // numbers last for 65536 echoes, then a new socket takes over.
    int channelFor(bool ipv6)
    {
        int &at = current[ipv6 ? 1 : 0];
        if (at >= 0
            && (channels[size_t(at)].kind == SocketKind::Raw
                || channels[size_t(at)].sent < 0x10000u))
            return at;
        if (refused[ipv6 ? 1 : 0])
            return -1;
        const std::optional<Channel> opened = openChannel(ipv6);
        if (!opened) {
            refused[ipv6 ? 1 : 0] = true;
            return -1;
        }
        channels.push_back(*opened);
        at = int(channels.size() - 1);
        return at;
    }

    void settle(Echo &echo, int replies)
    {
        echo.settled = true;
        echo.replies = replies;
        newlySettled.push_back(Ticket(&echo - echoes.data()));
        if (echo.waiting) {
            waiting.erase(echo.key);
            echo.waiting = false;
        }
    }

    void fail(Echo &echo, quint32 status)
    {
        echo.reply = EchoReply{};
        setNoReply(echo.reply, status);
        settle(echo, 0);
    }

    void startClock(Echo &echo)
    {
        echo.sentUs = realTimeUs();
        echo.deadline = now() + std::chrono::milliseconds(echo.timeoutMs);
    }

    // The identifier and sequence of the channel's next echo (network byte order): a raw
    // socket's are the program's own, a datagram socket numbers its echoes and the kernel
    // puts in its identifier.
    std::pair<quint16, quint16> identityFor(Channel &channel)
    {
        const quint32 number = channel.sent++;
        if (channel.kind == SocketKind::Raw)
            return nextIdentity();
        return {channel.identifier, htons(quint16(number))};
    }

    // The kernel bound a datagram socket at its first send and put its identifier into
    // every request.
    static void learnIdentifier(Channel &channel)
    {
        if (channel.kind != SocketKind::Datagram || channel.identified)
            return;
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (::getsockname(channel.fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
            return;
        channel.identifier = channel.ipv6 ? reinterpret_cast<sockaddr_in6 &>(local).sin6_port
                                          : reinterpret_cast<sockaddr_in &>(local).sin_port;
        channel.identified = true;
    }

    // Sends the echo of a ticket over a channel and waits for its reply by identity.
    void transmit(Ticket ticket, size_t channelIndex, const char *payload, int payloadSize)
    {
        Echo &echo = echoes[ticket];
        Channel &channel = channels[channelIndex];
        const bool ipv6 = isIPv6(echo.target);
        const auto [identifier, sequence] = identityFor(channel);
        unsigned char request[IcmpHeaderSize + EchoDataSize];
        const size_t size = buildRequest(request, ipv6, identifier, sequence, payload, payloadSize);
        sockaddr_storage to;
        const socklen_t toSize = destinationOf(echo.target, to);
        startClock(echo);
        if (sendRequest(channel.fd, request, size, reinterpret_cast<const sockaddr *>(&to), toSize)
            < 0) {
            fail(echo, statusOfErrno(errno));
            return;
        }
        learnIdentifier(channel);
        const quint16 heardIdentifier =
            channel.kind == SocketKind::Datagram ? channel.identifier : identifier;
        echo.key = keyOf(channelIndex, heardIdentifier, sequence);
        echo.waiting = true;
        waiting[echo.key] = ticket;
    }

    void take(size_t channelIndex, const Heard &heard, std::optional<qint64> stampUs)
    {
        if (heard.kind == Heard::Kind::Nothing)
            return;
        const Channel &channel = channels[channelIndex];
        const quint16 identifier =
            channel.kind == SocketKind::Datagram ? channel.identifier : heard.identifier;
        const auto found = waiting.find(keyOf(channelIndex, identifier, heard.sequence));
        if (found == waiting.end())
            return; // foreign, duplicate, or after its echo's time-out
        Echo &echo = echoes[found->second];
        if (heard.quotedTarget && !sameAddress(*heard.quotedTarget, echo.target))
            return;
        const qint64 elapsedUs = stampUs.value_or(realTimeUs()) - echo.sentUs;
        if (elapsedUs > qint64(echo.timeoutMs) * 1000) {
            fail(echo, IpReqTimedOut); // arrived after its time-out
            return;
        }
        echo.reply = heard.header;
        if (heard.kind == Heard::Kind::Failed) {
            setNoReply(echo.reply, heard.status);
            settle(echo, 0);
            return;
        }
        echo.reply.Status = IpSuccess;
        echo.reply.RoundTripUs = quint32(std::max<qint64>(0, elapsedUs));
        echo.reply.RoundTripTime = echo.reply.RoundTripUs / 1000;
        const size_t kept = std::min(heard.dataSize, sizeof echo.reply.EchoData);
        std::memcpy(echo.reply.EchoData, heard.data, kept);
        echo.reply.DataSize = quint16(kept);
        echo.reply.Data = quint32(offsetof(EchoReply, EchoData));
        settle(echo, 1);
    }

    void readChannel(size_t index)
    {
        const Channel &channel = channels[index];
        const bool datagram = channel.kind == SocketKind::Datagram;
        int budget = MaxMessagesPerRead;
        // Errors first: a queued error keeps poll() waking up until it is read.
        while (datagram && budget-- > 0) {
            const ssize_t size = message.receive(channel.fd, MSG_ERRQUEUE);
            if (size < 0)
                break;
            take(index, parseDatagramError(message, size_t(size), channel.ipv6),
                 message.kernelStampUs());
        }
        while (budget-- > 0) {
            const ssize_t size = message.receive(channel.fd, 0);
            if (size < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;
                continue; // a pending socket error, reported once; the queues say more
            }
            const Heard heard = !datagram ? (channel.ipv6 ? parseRaw6(message, size_t(size))
                                                          : parseRaw4(message.data, size_t(size)))
                                          : parseDatagram(message, size_t(size), channel.ipv6);
            take(index, heard, message.kernelStampUs());
        }
    }
};

EchoBatch::EchoBatch(Now now)
    : d(std::make_unique<State>())
{
    d->now = now;
}

EchoBatch::~EchoBatch() = default;

EchoBatch::Ticket EchoBatch::Send(const EchoTarget &target, const char *payload, int payloadSize,
                                  int timeoutMs)
{
    const Ticket ticket = d->echoes.size();
    State::Echo &echo = d->echoes.emplace_back();
    echo.target = target;
    echo.timeoutMs = std::max(0, timeoutMs);
    d->startClock(echo);
    if (const std::optional<quint32> refused = refusalOf(target, payload, payloadSize)) {
        d->fail(echo, *refused);
        return ticket;
    }
    const int channelIndex = d->channelFor(isIPv6(target));
    if (channelIndex < 0) {
        d->fail(echo, IpGeneralFailure);
        return ticket;
    }
    d->transmit(ticket, size_t(channelIndex), payload, payloadSize);
    return ticket;
}

void EchoBatch::ExpireBefore(Clock::time_point now)
{
    // Deadlines follow the send order when every echo has the same time-out; one that
    // does not only waits for a later call.
    Ticket &at = d->firstUnexpired;
    for (; at < d->echoes.size() && d->echoes[at].deadline <= now; ++at) {
        if (!d->echoes[at].settled)
            d->fail(d->echoes[at], IpReqTimedOut);
    }
}

std::vector<EchoBatch::Ticket> EchoBatch::TakeSettled()
{
    std::vector<Ticket> settled;
    settled.swap(d->newlySettled);
    return settled;
}

void EchoBatch::ReadReplies()
{
    for (size_t i = 0; i < d->channels.size(); ++i)
        d->readChannel(i);
}

bool EchoBatch::Settle(Ticket ticket)
{
    if (ticket >= d->echoes.size())
        return true;
    if (d->echoes[ticket].settled)
        return true;
    // A reply that came before the deadline is queued by now, so the sockets are read
    // after the clock.
    const bool expired = d->now() >= d->echoes[ticket].deadline;
    ReadReplies();
    State::Echo &echo = d->echoes[ticket];
    if (!echo.settled && expired)
        d->fail(echo, IpReqTimedOut);
    return echo.settled;
}

EchoBatch::Clock::time_point EchoBatch::Deadline(Ticket ticket) const
{
    return ticket < d->echoes.size() ? d->echoes[ticket].deadline : Clock::time_point{};
}

int EchoBatch::Outcome(Ticket ticket, EchoReply &reply) const
{
    if (ticket >= d->echoes.size() || !d->echoes[ticket].settled) {
        reply = EchoReply{};
        setNoReply(reply, IpPending);
        return 0;
    }
    reply = d->echoes[ticket].reply;
    return d->echoes[ticket].replies;
}

void EchoBatch::WaitFor(Ticket ticket)
{
    while (!Settle(ticket)) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(Deadline(ticket) - d->now()).count();
        std::vector<pollfd> watches;
        for (const Channel &channel : d->channels)
            watches.push_back({channel.fd, POLLIN, 0});
        if (left > 0)
            ::poll(watches.data(), nfds_t(watches.size()), int(left));
    }
}

std::vector<int> EchoBatch::Descriptors() const
{
    std::vector<int> fds;
    for (const Channel &channel : d->channels)
        fds.push_back(channel.fd);
    return fds;
}

int IcmpSendEcho(const EchoTarget &target, const char *payload, int payloadSize, EchoReply &reply,
                 int timeoutMs)
{
    EchoBatch batch;
    const EchoBatch::Ticket ticket = batch.Send(target, payload, payloadSize, timeoutMs);
    batch.WaitFor(ticket);
    return batch.Outcome(ticket, reply);
}

int IcmpSendEcho(quint32 address, const char *payload, int payloadSize, EchoReply &reply,
                 int timeoutMs)
{
    return IcmpSendEcho(EchoTarget::V4(address), payload, payloadSize, reply, timeoutMs);
}

bool IcmpSocketsRefused()
{
    const auto refused = [](int type) {
        const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        return errno == EACCES || errno == EPERM;
    };
    return refused(SOCK_DGRAM) && refused(SOCK_RAW);
}
