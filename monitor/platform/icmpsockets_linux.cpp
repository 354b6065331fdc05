/*
 * Opens the ICMP sockets of an echo and sends requests through them. Opening tries a datagram
 * socket, then a raw one, and the kind that succeeded decides which options or filter follow,
 * because the two kinds hand over packet details differently. Sending needs only the descriptor
 * and gives a full queue a few milliseconds to drain before it reports failure.
 */
#include "platform/icmpsockets_linux.h"

#include "platform/icmppackets_linux.h"

#include <cerrno>

#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace icmp {

namespace {

// Room for the replies of thousands of echoes sent at once; the kernel caps it.
constexpr int ReceiveBufferBytes = 8 << 20;

void setOption(int fd, int level, int name, int value)
{
    ::setsockopt(fd, level, name, &value, sizeof value);
}

} // namespace

std::optional<Channel> openChannel(bool ipv6)
{
    // Comes before the socket is made, so that its replies can carry arrival stamps rather than
    // read-time ones.
    keepReceiveStampsOn();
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
    // SO_RCVBUFFORCE may exceed the system's rmem_max but needs CAP_NET_ADMIN; without it the
    // plain option asks for the same 8 MiB and is held to that limit.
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
            // Blocking everything has to come first, as it would wipe the types passed below.
            ICMP6_FILTER_SETBLOCKALL(&filter);
            for (int type : {Icmp6EchoReply, Icmp6DestUnreachable, Icmp6PacketTooBig,
                             Icmp6TimeExceeded, Icmp6ParameterProblem})
                ICMP6_FILTER_SETPASS(type, &filter);
            ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
        }
    } else if (channel.kind == SocketKind::Datagram) {
        // A datagram socket delivers no IP header, so TTL and TOS are asked for as control
        // messages; a raw IPv4 socket reads them in the header itself.
        setOption(fd, IPPROTO_IP, IP_RECVTTL, 1);
        setOption(fd, IPPROTO_IP, IP_RECVTOS, 1);
        setOption(fd, IPPROTO_IP, IP_RECVERR, 1);
    } else {
        // The same for a raw IPv4 socket: a mask of the types it drops.
        icmp_filter filter{};
        // A set bit drops its type, so the complement clears just the five wanted ones.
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
    // Only a full queue counts as an attempt: three waits of up to 5 ms, then the fourth refusal
    // is returned with errno from sendto. An interrupted call is repeated without counting.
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

} // namespace icmp
