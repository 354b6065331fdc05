// One ICMP echo over a Linux ICMP socket. The unprivileged datagram kind is tried first;
// where the system refuses it (its ping group range leaves the user out), a raw socket,
// which needs CAP_NET_RAW. Only system calls are used here, so the echo also works in a
// process that has just been forked.

#include "platform/icmpecho.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr quint8 IcmpEchoReply = 0;
constexpr quint8 IcmpDestUnreachable = 3;
constexpr quint8 IcmpSourceQuench = 4;
constexpr quint8 IcmpEchoRequest = 8;
constexpr quint8 IcmpTimeExceeded = 11;
constexpr quint8 IcmpParameterProblem = 12;
constexpr int IcmpHeaderSize = 8;
constexpr int IpHeaderMinSize = 20;

// IP status codes besides those the header names.
constexpr quint32 IpBufTooSmall = 11001;
constexpr quint32 IpDestNetUnreachable = 11002;
constexpr quint32 IpDestHostUnreachable = 11003;
constexpr quint32 IpDestProtUnreachable = 11004;
constexpr quint32 IpDestPortUnreachable = 11005;
constexpr quint32 IpNoResources = 11006;
constexpr quint32 IpPacketTooBig = 11009;
constexpr quint32 IpBadReq = 11011;
constexpr quint32 IpTtlExpiredTransit = 11013;
constexpr quint32 IpTtlExpiredReassem = 11014;
constexpr quint32 IpParamProblem = 11015;
constexpr quint32 IpSourceQuench = 11016;

enum class SocketKind { Datagram, Raw };

class IcmpSocket final
{
public:
    IcmpSocket()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd < 0) {
            m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
            m_kind = SocketKind::Raw;
        }
    }
    ~IcmpSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    IcmpSocket(const IcmpSocket &) = delete;
    IcmpSocket &operator=(const IcmpSocket &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    SocketKind kind() const { return m_kind; }

private:
    int m_fd = -1;
    SocketKind m_kind = SocketKind::Datagram;
};

// What one echo is waiting for.
struct Pending
{
    quint32 address = 0;    // network byte order
    quint16 identifier = 0; // as it stands in the packet (network byte order)
    quint16 sequence = 0;   // likewise
    Clock::time_point sent;
};

quint16 internetChecksum(const unsigned char *data, size_t size)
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

// A fresh identifier and sequence number for every echo, so that replies to other
// echoes (of this process or of another one on a raw socket) never match.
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

// The IP status for a failed send or a pending socket error.
quint32 statusOfErrno(int error)
{
    switch (error) {
    case ENETUNREACH:
    case ENETDOWN:
        return IpDestNetUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return IpDestHostUnreachable;
    case EPROTO:
        return IpDestProtUnreachable;
    case ECONNREFUSED:
        return IpDestPortUnreachable;
    case EMSGSIZE:
        return IpPacketTooBig;
    case ENOBUFS:
    case ENOMEM:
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

void setEchoed(EchoReply &reply, const Pending &pending, Clock::time_point received,
               const unsigned char *data, size_t size)
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(received - pending.sent);
    reply.Status = 0;
    reply.RoundTripTime = quint32(std::max<qint64>(0, elapsed.count()));
    const size_t kept = std::min(size, sizeof reply.EchoData);
    std::memcpy(reply.EchoData, data, kept);
    std::fill(reply.EchoData + kept, std::end(reply.EchoData), '\0');
    reply.DataSize = quint16(kept);
    reply.Data = quint32(offsetof(EchoReply, EchoData));
}

enum class Outcome { Wait, Echoed, Failed };

// A packet read from a raw socket: IP header, then the ICMP message. The socket sees
// every ICMP message of the host, our own outgoing request among them.
Outcome takeRawPacket(const unsigned char *packet, size_t size, const Pending &pending,
                      Clock::time_point received, EchoReply &reply)
{
    if (size < size_t(IpHeaderMinSize) || (packet[0] >> 4) != 4)
        return Outcome::Wait;
    const size_t headerSize = size_t(packet[0] & 0x0F) * 4;
    if (headerSize < size_t(IpHeaderMinSize) || size < headerSize + IcmpHeaderSize)
        return Outcome::Wait;
    const unsigned char *icmp = packet + headerSize;
    const size_t icmpSize = size - headerSize;
    const quint8 type = icmp[0];

    auto fillHeader = [&] {
        reply.Address = readRaw32(packet + 12);
        reply.Tos = packet[1];
        reply.Flags = quint8(packet[6] >> 5);
        reply.Ttl = packet[8];
        reply.OptionsSize = quint8(headerSize - IpHeaderMinSize);
    };

    if (type == IcmpEchoReply) {
        if (readRaw16(icmp + 4) != pending.identifier || readRaw16(icmp + 6) != pending.sequence
            || internetChecksum(icmp, icmpSize) != 0)
            return Outcome::Wait;
        fillHeader();
        setEchoed(reply, pending, received, icmp + IcmpHeaderSize, icmpSize - IcmpHeaderSize);
        return Outcome::Echoed;
    }

    const auto status = statusOfIcmpError(type, icmp[1]);
    if (!status)
        return Outcome::Wait;
    // An error message quotes the IP header and the first 8 bytes of the packet it
    // is about: it is ours when that was our echo request to our address.
    const unsigned char *quoted = icmp + IcmpHeaderSize;
    const size_t quotedSize = icmpSize - IcmpHeaderSize;
    if (quotedSize < size_t(IpHeaderMinSize) || (quoted[0] >> 4) != 4)
        return Outcome::Wait;
    const size_t quotedHeader = size_t(quoted[0] & 0x0F) * 4;
    if (quotedHeader < size_t(IpHeaderMinSize) || quotedSize < quotedHeader + IcmpHeaderSize
        || quoted[9] != IPPROTO_ICMP || readRaw32(quoted + 16) != pending.address)
        return Outcome::Wait;
    const unsigned char *quotedIcmp = quoted + quotedHeader;
    if (quotedIcmp[0] != IcmpEchoRequest || readRaw16(quotedIcmp + 4) != pending.identifier
        || readRaw16(quotedIcmp + 6) != pending.sequence)
        return Outcome::Wait;
    fillHeader();
    setNoReply(reply, *status);
    return Outcome::Failed;
}

// A message read from a datagram socket: the ICMP message alone, with the reply's TTL
// and type of service in the control data. The kernel chose the identifier and hands
// this socket only replies to it.
Outcome takeDatagram(msghdr &message, const unsigned char *icmp, size_t size,
                     const Pending &pending, Clock::time_point received, EchoReply &reply)
{
    if (size < size_t(IcmpHeaderSize) || icmp[0] != IcmpEchoReply
        || readRaw16(icmp + 4) != pending.identifier || readRaw16(icmp + 6) != pending.sequence)
        return Outcome::Wait;
    const auto *from = static_cast<const sockaddr_in *>(message.msg_name);
    reply.Address = from->sin_addr.s_addr;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != IPPROTO_IP)
            continue;
        if (c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            reply.Ttl = quint8(ttl);
        } else if (c->cmsg_type == IP_TOS && c->cmsg_len >= CMSG_LEN(1)) {
            reply.Tos = *CMSG_DATA(c);
        }
    }
    setEchoed(reply, pending, received, icmp + IcmpHeaderSize, size - IcmpHeaderSize);
    return Outcome::Echoed;
}

// One error queued on a datagram socket: an ICMP error about one of its echoes, or a
// local failure to deliver one. nullopt when the queue is empty.
std::optional<Outcome> takeDatagramError(int fd, const Pending &pending, EchoReply &reply)
{
    unsigned char quoted[512];
    alignas(cmsghdr) unsigned char control[512];
    sockaddr_in from{};
    iovec io{quoted, sizeof quoted};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t size = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (size < 0)
        return errno == EINTR ? std::optional(Outcome::Wait) : std::nullopt;
    // The quoted packet is the request as sent.
    if (size < IcmpHeaderSize || readRaw16(quoted + 6) != pending.sequence)
        return Outcome::Wait;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
            continue;
        auto *error = reinterpret_cast<sock_extended_err *>(CMSG_DATA(c));
        if (error->ee_origin != SO_EE_ORIGIN_ICMP) {
            setNoReply(reply, statusOfErrno(int(error->ee_errno)));
            return Outcome::Failed;
        }
        const auto status = statusOfIcmpError(error->ee_type, error->ee_code);
        if (!status)
            return Outcome::Wait;
        sockaddr_in offender{};
        std::memcpy(&offender, SO_EE_OFFENDER(error), sizeof offender);
        reply.Address = offender.sin_addr.s_addr;
        setNoReply(reply, *status);
        return Outcome::Failed;
    }
    return Outcome::Wait;
}

void prepareDatagramSocket(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTOS, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
}

// Reads what is queued on the socket; stops at the first message that settles the echo.
Outcome readAvailable(const IcmpSocket &socket, const Pending &pending, EchoReply &reply)
{
    const int fd = socket.fd();
    if (socket.kind() == SocketKind::Datagram) {
        // Drained first: a queued error keeps poll() waking up until it is read.
        while (const auto outcome = takeDatagramError(fd, pending, reply)) {
            if (*outcome != Outcome::Wait)
                return *outcome;
        }
    }
    for (;;) {
        alignas(quint32) unsigned char packet[2048];
        alignas(cmsghdr) unsigned char control[256];
        sockaddr_in from{};
        iovec io{packet, sizeof packet};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = ::recvmsg(fd, &message, MSG_DONTWAIT);
        const Clock::time_point received = Clock::now();
        if (size < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return Outcome::Wait;
            // EINTR, or a pending socket error reported once: the error queue (datagram)
            // or the ICMP message itself (raw) says more, so read on.
            if (socket.kind() == SocketKind::Datagram)
                return readAvailable(socket, pending, reply);
            continue;
        }
        const size_t got = std::min(size_t(size), sizeof packet);
        const Outcome outcome = socket.kind() == SocketKind::Raw
                                    ? takeRawPacket(packet, got, pending, received, reply)
                                    : takeDatagram(message, packet, got, pending, received, reply);
        if (outcome != Outcome::Wait)
            return outcome;
    }
}

} // namespace

int IcmpSendEcho(quint32 address, const char *payload, int payloadSize, EchoReply &reply,
                 int timeoutMs)
{
    reply = EchoReply{};
    if (payloadSize < 0 || (payloadSize > 0 && !payload)) {
        setNoReply(reply, IpBadReq);
        return 0;
    }
    if (size_t(payloadSize) > sizeof reply.EchoData) {
        setNoReply(reply, IpBufTooSmall);
        return 0;
    }
    // The local host would answer an echo to 0.0.0.0 itself.
    if (address == 0) {
        setNoReply(reply, IpBadDestination);
        return 0;
    }

    const IcmpSocket socket;
    if (!socket.isOpen()) {
        setNoReply(reply, IpGeneralFailure);
        return 0;
    }
    if (socket.kind() == SocketKind::Datagram)
        prepareDatagramSocket(socket.fd());

    Pending pending;
    pending.address = address;
    std::tie(pending.identifier, pending.sequence) = nextIdentity();

    unsigned char request[IcmpHeaderSize + sizeof reply.EchoData] = {};
    request[0] = IcmpEchoRequest;
    std::memcpy(request + 4, &pending.identifier, 2);
    std::memcpy(request + 6, &pending.sequence, 2);
    if (payloadSize > 0)
        std::memcpy(request + IcmpHeaderSize, payload, size_t(payloadSize));
    const size_t requestSize = IcmpHeaderSize + size_t(payloadSize);
    const quint16 checksum = htons(internetChecksum(request, requestSize));
    std::memcpy(request + 2, &checksum, 2);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;

    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    pending.sent = Clock::now();
    ssize_t sent;
    do {
        sent = ::sendto(socket.fd(), request, requestSize, 0,
                        reinterpret_cast<const sockaddr *>(&target), sizeof target);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        setNoReply(reply, statusOfErrno(errno));
        return 0;
    }
    if (socket.kind() == SocketKind::Datagram) {
        // The kernel put the socket's own identifier into the request.
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(socket.fd(), reinterpret_cast<sockaddr *>(&local), &length) == 0)
            pending.identifier = local.sin_port;
    }

    for (;;) {
        const Outcome outcome = readAvailable(socket, pending, reply);
        if (outcome == Outcome::Echoed)
            return 1;
        if (outcome == Outcome::Failed)
            return 0;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd watch{socket.fd(), POLLIN, 0};
        if (::poll(&watch, 1, int(left)) < 0 && errno != EINTR)
            break;
    }
    reply = EchoReply{};
    setNoReply(reply, IpReqTimedOut);
    return 0;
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
