// ICMP and ICMPv6 echoes over Linux ICMP sockets. The unprivileged datagram kind is
// tried first; where the system refuses it (its ping group range leaves the user out),
// a raw socket, which needs CAP_NET_RAW. Only system calls are used here, so the echo
// also works in a process that has just been forked.

#include "platform/icmpecho.h"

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

using Clock = EchoBatch::Clock;

constexpr quint8 IcmpEchoReply = 0;
constexpr quint8 IcmpDestUnreachable = 3;
constexpr quint8 IcmpSourceQuench = 4;
constexpr quint8 IcmpEchoRequest = 8;
constexpr quint8 IcmpTimeExceeded = 11;
constexpr quint8 IcmpParameterProblem = 12;
constexpr quint8 Icmp6DestUnreachable = 1;
constexpr quint8 Icmp6PacketTooBig = 2;
constexpr quint8 Icmp6TimeExceeded = 3;
constexpr quint8 Icmp6ParameterProblem = 4;
constexpr quint8 Icmp6EchoRequest = 128;
constexpr quint8 Icmp6EchoReply = 129;
constexpr int IcmpHeaderSize = 8;
constexpr int IpHeaderMinSize = 20;
constexpr int Ip6HeaderSize = 40;
constexpr int EchoDataSize = int(sizeof EchoReply::EchoData);
// Room for the replies of thousands of echoes sent at once; the kernel caps it.
constexpr int ReceiveBufferBytes = 8 << 20;
// Messages read from one socket per read, so a flood of foreign ICMP cannot hold the
// caller; the rest is read at the next call.
constexpr int MaxMessagesPerRead = 4096;

enum class SocketKind { Datagram, Raw };

quint16 readRaw16(const unsigned char *at)
{
    quint16 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

quint32 readRaw32(const unsigned char *at)
{
    quint32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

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

// The IP status for an ICMP error message about our echo.
std::optional<quint32> statusOfIcmpError(int type, int code)
{
    switch (type) {
    case IcmpDestUnreachable:
        switch (code) {
        case 0:  // network
        case 6:  // network unknown
        case 9:  // network prohibited
        case 11: // network unreachable for the type of service
            return IpDestNetUnreachable;
        case 2:
            return IpDestProtUnreachable;
        case 3:
            return IpDestPortUnreachable;
        case 4: // fragmentation needed
            return IpPacketTooBig;
        default:
            return IpDestHostUnreachable;
        }
    case IcmpTimeExceeded:
        return code == 1 ? IpTtlExpiredReassem : IpTtlExpiredTransit;
    case IcmpParameterProblem:
        return IpParamProblem;
    case IcmpSourceQuench:
        return IpSourceQuench;
    default:
        return std::nullopt;
    }
}

// The same for ICMPv6, each error mapped to the status of its IPv4 counterpart.
std::optional<quint32> statusOfIcmp6Error(int type, int code)
{
    switch (type) {
    case Icmp6DestUnreachable:
        switch (code) {
        case 0: // no route to the destination
        case 6: // reject route
            return IpDestNetUnreachable;
        case 4:
            return IpDestPortUnreachable;
        default: // prohibited, beyond scope, address unreachable, source policy
            return IpDestHostUnreachable;
        }
    case Icmp6PacketTooBig:
        return IpPacketTooBig;
    case Icmp6TimeExceeded:
        return code == 1 ? IpTtlExpiredReassem : IpTtlExpiredTransit;
    case Icmp6ParameterProblem:
        return IpParamProblem;
    default:
        return std::nullopt;
    }
}

// The IP status for a failed send or a pending socket error.
quint32 statusOfErrno(int error)
{
    switch (error) {
    case ENETUNREACH:
    case ENETDOWN:
        return IpDestNetUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case EADDRNOTAVAIL:
        return IpDestHostUnreachable;
    case EPROTO:
        return IpDestProtUnreachable;
    case ECONNREFUSED:
        return IpDestPortUnreachable;
    case EMSGSIZE:
        return IpPacketTooBig;
    case ENOBUFS:
    case ENOMEM:
    case EAGAIN:
        return IpNoResources;
    default:
        return IpGeneralFailure;
    }
}

void setNoReply(EchoReply &reply, quint32 status)
{
    reply.Status = status;
    reply.RoundTripTime = NoReplyRoundTripTime;
}

void setAddress6(EchoReply &reply, const sockaddr_in6 &from)
{
    std::memcpy(reply.Address6, &from.sin6_addr, sizeof reply.Address6);
    reply.ScopeId6 = from.sin6_scope_id;
    reply.Address6Valid = true;
}

// One message as received, with its sender and control data. Both the ordinary queue
// and the error queue are read through it.
struct Message
{
    alignas(quint32) unsigned char data[2048];
    alignas(cmsghdr) unsigned char control[512];
    sockaddr_storage from{};
    iovec io{};
    msghdr header{};

    ssize_t receive(int fd, int flags)
    {
        from = {};
        io = {data, sizeof data};
        header = {};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        ssize_t size;
        do {
            size = ::recvmsg(fd, &header, flags | MSG_DONTWAIT);
        } while (size < 0 && errno == EINTR);
        return size < 0 ? size : std::min<ssize_t>(size, ssize_t(sizeof data));
    }

    const sockaddr_in &from4() const { return *reinterpret_cast<const sockaddr_in *>(&from); }
    const sockaddr_in6 &from6() const { return *reinterpret_cast<const sockaddr_in6 *>(&from); }

    template<typename Visit>
    void forEachControl(Visit visit)
    {
        for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
            visit(*c);
    }

    // When the kernel received the message, in microseconds of the real-time clock.
    std::optional<qint64> kernelStampUs()
    {
        std::optional<qint64> stamp;
        forEachControl([&](cmsghdr &c) {
            if (c.cmsg_level == SOL_SOCKET && c.cmsg_type == SCM_TIMESTAMP
                && c.cmsg_len >= CMSG_LEN(sizeof(timeval))) {
                timeval at{};
                std::memcpy(&at, CMSG_DATA(&c), sizeof at);
                stamp = qint64(at.tv_sec) * 1000000 + at.tv_usec;
            }
        });
        return stamp;
    }

    // Hop limit (TTL) and traffic class (TOS) of an IPv4 datagram socket's or any IPv6
    // socket's reply.
    void readHopAndClass(EchoReply &reply)
    {
        forEachControl([&](cmsghdr &c) {
            int value = 0;
            if (c.cmsg_level == IPPROTO_IP && c.cmsg_type == IP_TTL
                && c.cmsg_len >= CMSG_LEN(sizeof(int))) {
                std::memcpy(&value, CMSG_DATA(&c), sizeof value);
                reply.Ttl = quint8(value);
            } else if (c.cmsg_level == IPPROTO_IP && c.cmsg_type == IP_TOS
                       && c.cmsg_len >= CMSG_LEN(1)) {
                reply.Tos = *CMSG_DATA(&c);
            } else if (c.cmsg_level == IPPROTO_IPV6 && c.cmsg_type == IPV6_HOPLIMIT
                       && c.cmsg_len >= CMSG_LEN(sizeof(int))) {
                std::memcpy(&value, CMSG_DATA(&c), sizeof value);
                reply.Ttl = quint8(value);
            } else if (c.cmsg_level == IPPROTO_IPV6 && c.cmsg_type == IPV6_TCLASS
                       && c.cmsg_len >= CMSG_LEN(sizeof(int))) {
                std::memcpy(&value, CMSG_DATA(&c), sizeof value);
                reply.Tos = quint8(value);
            }
        });
    }
};

qint64 realTimeUs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// What a message says about one of our echoes.
struct Heard
{
    enum class Kind { Nothing, Echoed, Failed };
    Kind kind = Kind::Nothing;
    quint16 identifier = 0; // as in the packet (network byte order)
    quint16 sequence = 0;
    // For an error read from a raw socket: the address the quoted request was for.
    std::optional<EchoTarget> quotedTarget;
    quint32 status = 0;
    EchoReply header; // address, TTL and the other IP fields of the reply
    const unsigned char *data = nullptr;
    size_t dataSize = 0;
};

// An echo reply: its identity and the echoed data.
Heard echoed(Heard &heard, const unsigned char *icmp, size_t size)
{
    heard.kind = Heard::Kind::Echoed;
    heard.identifier = readRaw16(icmp + 4);
    heard.sequence = readRaw16(icmp + 6);
    heard.data = icmp + IcmpHeaderSize;
    heard.dataSize = size - IcmpHeaderSize;
    return heard;
}

// A packet read from a raw IPv4 socket: IP header, then the ICMP message. The socket
// sees ICMP messages of the whole host.
Heard parseRaw4(const unsigned char *packet, size_t size)
{
    Heard heard;
    if (size < size_t(IpHeaderMinSize) || (packet[0] >> 4) != 4)
        return heard;
    const size_t headerSize = size_t(packet[0] & 0x0F) * 4;
    if (headerSize < size_t(IpHeaderMinSize) || size < headerSize + IcmpHeaderSize)
        return heard;
    const unsigned char *icmp = packet + headerSize;
    const size_t icmpSize = size - headerSize;
    heard.header.Address = readRaw32(packet + 12);
    heard.header.Tos = packet[1];
    heard.header.Flags = quint8(packet[6] >> 5);
    heard.header.Ttl = packet[8];
    heard.header.OptionsSize = quint8(headerSize - IpHeaderMinSize);

    if (icmp[0] == IcmpEchoReply) {
        if (InternetChecksum(icmp, icmpSize) != 0)
            return heard;
        return echoed(heard, icmp, icmpSize);
    }
    const auto status = statusOfIcmpError(icmp[0], icmp[1]);
    if (!status)
        return heard;
    // An error message quotes the IP header and the first 8 bytes of the packet it
    // is about: it is ours when that was our echo request to our address.
    const unsigned char *quoted = icmp + IcmpHeaderSize;
    const size_t quotedSize = icmpSize - IcmpHeaderSize;
    if (quotedSize < size_t(IpHeaderMinSize) || (quoted[0] >> 4) != 4)
        return heard;
    const size_t quotedHeader = size_t(quoted[0] & 0x0F) * 4;
    if (quotedHeader < size_t(IpHeaderMinSize) || quotedSize < quotedHeader + IcmpHeaderSize
        || quoted[9] != IPPROTO_ICMP || quoted[quotedHeader] != IcmpEchoRequest)
        return heard;
    heard.kind = Heard::Kind::Failed;
    heard.status = *status;
    heard.quotedTarget = EchoTarget::V4(readRaw32(quoted + 16));
    heard.identifier = readRaw16(quoted + quotedHeader + 4);
    heard.sequence = readRaw16(quoted + quotedHeader + 6);
    return heard;
}

// A message read from a raw IPv6 socket: the ICMPv6 message alone (the kernel has
// checked its checksum), the hop limit in the control data.
Heard parseRaw6(Message &message, size_t size)
{
    Heard heard;
    const unsigned char *icmp = message.data;
    if (size < size_t(IcmpHeaderSize))
        return heard;
    setAddress6(heard.header, message.from6());
    message.readHopAndClass(heard.header);
    if (icmp[0] == Icmp6EchoReply) {
        return echoed(heard, icmp, size);
    }
    const auto status = statusOfIcmp6Error(icmp[0], icmp[1]);
    if (!status)
        return heard;
    // The error quotes the IPv6 header and the start of our request.
    const unsigned char *quoted = icmp + IcmpHeaderSize;
    if (size < size_t(IcmpHeaderSize + Ip6HeaderSize + IcmpHeaderSize) || (quoted[0] >> 4) != 6
        || quoted[6] != IPPROTO_ICMPV6 || quoted[Ip6HeaderSize] != Icmp6EchoRequest)
        return heard;
    EchoTarget target;
    target.family = EchoTarget::Family::IPv6;
    std::memcpy(target.ipv6.data(), quoted + 24, target.ipv6.size());
    heard.kind = Heard::Kind::Failed;
    heard.status = *status;
    heard.quotedTarget = target;
    heard.identifier = readRaw16(quoted + Ip6HeaderSize + 4);
    heard.sequence = readRaw16(quoted + Ip6HeaderSize + 6);
    return heard;
}

// A message read from a datagram socket: the ICMP message alone. The kernel chose the
// identifier and hands this socket only replies to it.
Heard parseDatagram(Message &message, size_t size, bool ipv6)
{
    Heard heard;
    const unsigned char *icmp = message.data;
    if (size < size_t(IcmpHeaderSize) || icmp[0] != (ipv6 ? Icmp6EchoReply : IcmpEchoReply))
        return heard;
    if (ipv6)
        setAddress6(heard.header, message.from6());
    else
        heard.header.Address = message.from4().sin_addr.s_addr;
    message.readHopAndClass(heard.header);
    return echoed(heard, icmp, size);
}

// One error queued on a datagram socket: an ICMP error about one of its echoes, or a
// local failure to deliver one. The quoted packet is the request as sent.
Heard parseDatagramError(Message &message, size_t size, bool ipv6)
{
    Heard heard;
    if (size < size_t(IcmpHeaderSize))
        return heard;
    heard.sequence = readRaw16(message.data + 6);
    message.forEachControl([&](cmsghdr &c) {
        const bool isError = (c.cmsg_level == IPPROTO_IP && c.cmsg_type == IP_RECVERR)
                             || (c.cmsg_level == IPPROTO_IPV6 && c.cmsg_type == IPV6_RECVERR);
        if (!isError || heard.kind != Heard::Kind::Nothing)
            return;
        sock_extended_err error{};
        std::memcpy(&error, CMSG_DATA(&c), sizeof error);
        if (error.ee_origin != SO_EE_ORIGIN_ICMP && error.ee_origin != SO_EE_ORIGIN_ICMP6) {
            heard.kind = Heard::Kind::Failed;
            heard.status = statusOfErrno(int(error.ee_errno));
            return;
        }
        const auto status = ipv6 ? statusOfIcmp6Error(error.ee_type, error.ee_code)
                                 : statusOfIcmpError(error.ee_type, error.ee_code);
        if (!status)
            return;
        const auto *offender =
            reinterpret_cast<const unsigned char *>(CMSG_DATA(&c)) + sizeof(sock_extended_err);
        if (ipv6) {
            sockaddr_in6 from{};
            std::memcpy(&from, offender, sizeof from);
            setAddress6(heard.header, from);
        } else {
            sockaddr_in from{};
            std::memcpy(&from, offender, sizeof from);
            heard.header.Address = from.sin_addr.s_addr;
        }
        heard.kind = Heard::Kind::Failed;
        heard.status = *status;
    });
    return heard;
}

void setOption(int fd, int level, int name, int value)
{
    ::setsockopt(fd, level, name, &value, sizeof value);
}

// One ICMP socket of one address family.
struct Channel
{
    int fd = -1;
    bool ipv6 = false;
    SocketKind kind = SocketKind::Datagram;
    quint16 identifier = 0; // a datagram socket's, chosen by the kernel at its first send
    bool identified = false;
    quint32 sent = 0;
};

std::optional<Channel> openChannel(bool ipv6)
{
    Channel channel;
    channel.ipv6 = ipv6;
    const int family = ipv6 ? AF_INET6 : AF_INET;
    const int protocol = ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    channel.fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (channel.fd < 0) {
        channel.fd = ::socket(family, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
        channel.kind = SocketKind::Raw;
    }
    if (channel.fd < 0)
        return std::nullopt;
    const int fd = channel.fd;
    setOption(fd, SOL_SOCKET, SO_TIMESTAMP, 1);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &ReceiveBufferBytes, sizeof(int)) != 0)
        setOption(fd, SOL_SOCKET, SO_RCVBUF, ReceiveBufferBytes);
    if (ipv6) {
        setOption(fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, 1);
        setOption(fd, IPPROTO_IPV6, IPV6_RECVTCLASS, 1);
        if (channel.kind == SocketKind::Datagram) {
            setOption(fd, IPPROTO_IPV6, IPV6_RECVERR, 1);
        } else {
            // Replies and the errors an echo can meet; not our own requests.
            icmp6_filter filter{};
            ICMP6_FILTER_SETBLOCKALL(&filter);
            for (int type : {Icmp6EchoReply, Icmp6DestUnreachable, Icmp6PacketTooBig,
                             Icmp6TimeExceeded, Icmp6ParameterProblem})
                ICMP6_FILTER_SETPASS(type, &filter);
            ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
        }
    } else if (channel.kind == SocketKind::Datagram) {
        setOption(fd, IPPROTO_IP, IP_RECVTTL, 1);
        setOption(fd, IPPROTO_IP, IP_RECVTOS, 1);
        setOption(fd, IPPROTO_IP, IP_RECVERR, 1);
    } else {
        // The same for a raw IPv4 socket: a mask of the types it drops.
        icmp_filter filter{};
        filter.data =
            ~((1u << IcmpEchoReply) | (1u << IcmpDestUnreachable) | (1u << IcmpSourceQuench)
              | (1u << IcmpTimeExceeded) | (1u << IcmpParameterProblem));
        ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
    return channel;
}

// Sends with a short wait when the socket's send queue is full.
ssize_t sendRequest(int fd, const unsigned char *request, size_t size, const sockaddr *to,
                    socklen_t toSize)
{
    for (int attempt = 0;;) {
        const ssize_t sent = ::sendto(fd, request, size, 0, to, toSize);
        if (sent >= 0)
            return sent;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != ENOBUFS) || ++attempt > 3)
            return sent;
        pollfd watch{fd, POLLOUT, 0};
        ::poll(&watch, 1, 5);
    }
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
    std::unordered_map<quint64, Ticket> waiting;
    Message message;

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
        echo.reply.RoundTripTime = quint32(std::max<qint64>(0, elapsedUs / 1000));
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

EchoBatch::EchoBatch()
    : d(std::make_unique<State>())
{}

EchoBatch::~EchoBatch() = default;

EchoBatch::Ticket EchoBatch::Send(const EchoTarget &target, const char *payload, int payloadSize,
                                  int timeoutMs)
{
    const Ticket ticket = d->echoes.size();
    State::Echo &echo = d->echoes.emplace_back();
    echo.target = target;
    echo.timeoutMs = std::max(0, timeoutMs);
    echo.sentUs = realTimeUs();
    echo.deadline = Clock::now() + std::chrono::milliseconds(echo.timeoutMs);

    if (payloadSize < 0 || (payloadSize > 0 && !payload)) {
        d->fail(echo, IpBadReq);
        return ticket;
    }
    if (payloadSize > EchoDataSize) {
        d->fail(echo, IpBufTooSmall);
        return ticket;
    }
    // The local host would answer an echo to 0.0.0.0 or :: itself.
    if (isUnspecified(target)) {
        d->fail(echo, IpBadDestination);
        return ticket;
    }
    const bool ipv6 = isIPv6(target);
    const int channelIndex = d->channelFor(ipv6);
    if (channelIndex < 0) {
        d->fail(echo, IpGeneralFailure);
        return ticket;
    }
    Channel &channel = d->channels[size_t(channelIndex)];

    quint16 identifier = 0;
    quint16 sequence = 0;
    if (channel.kind == SocketKind::Raw)
        std::tie(identifier, sequence) = nextIdentity();
    else
        sequence = htons(quint16(channel.sent));
    ++channel.sent;

    unsigned char request[IcmpHeaderSize + EchoDataSize] = {};
    request[0] = ipv6 ? Icmp6EchoRequest : IcmpEchoRequest;
    std::memcpy(request + 4, &identifier, 2);
    std::memcpy(request + 6, &sequence, 2);
    if (payloadSize > 0)
        std::memcpy(request + IcmpHeaderSize, payload, size_t(payloadSize));
    const size_t requestSize = IcmpHeaderSize + size_t(payloadSize);
    // The kernel writes the ICMPv6 checksum itself (it covers the addresses).
    if (!ipv6) {
        const quint16 checksum = htons(InternetChecksum(request, requestSize));
        std::memcpy(request + 2, &checksum, 2);
    }

    sockaddr_storage to{};
    socklen_t toSize = 0;
    if (ipv6) {
        auto &to6 = reinterpret_cast<sockaddr_in6 &>(to);
        to6.sin6_family = AF_INET6;
        std::memcpy(&to6.sin6_addr, target.ipv6.data(), target.ipv6.size());
        to6.sin6_scope_id = target.scopeId;
        toSize = sizeof to6;
    } else {
        auto &to4 = reinterpret_cast<sockaddr_in &>(to);
        to4.sin_family = AF_INET;
        to4.sin_addr.s_addr = target.ipv4;
        toSize = sizeof to4;
    }

    echo.sentUs = realTimeUs();
    echo.deadline = Clock::now() + std::chrono::milliseconds(echo.timeoutMs);
    if (sendRequest(channel.fd, request, requestSize, reinterpret_cast<const sockaddr *>(&to),
                    toSize)
        < 0) {
        d->fail(echo, statusOfErrno(errno));
        return ticket;
    }
    if (channel.kind == SocketKind::Datagram && !channel.identified) {
        // The kernel bound the socket at its first send and put its identifier into
        // every request.
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (::getsockname(channel.fd, reinterpret_cast<sockaddr *>(&local), &length) == 0) {
            channel.identifier = ipv6 ? reinterpret_cast<sockaddr_in6 &>(local).sin6_port
                                      : reinterpret_cast<sockaddr_in &>(local).sin_port;
            channel.identified = true;
        }
    }
    identifier = channel.kind == SocketKind::Datagram ? channel.identifier : identifier;
    echo.key = State::keyOf(size_t(channelIndex), identifier, sequence);
    echo.waiting = true;
    d->waiting[echo.key] = ticket;
    return ticket;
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
    const bool expired = Clock::now() >= d->echoes[ticket].deadline;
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
            std::chrono::ceil<std::chrono::milliseconds>(Deadline(ticket) - Clock::now()).count();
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
