#pragma once

// The ICMP and ICMPv6 messages an echo meets, as the Linux ICMP sockets hand them over,
// and what each says about one of our echoes. Reading packets only: no socket is opened
// here, so the parsers are tested on bytes alone.

#include "platform/icmpecho.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace icmp {

inline constexpr quint8 IcmpEchoReply = 0;
inline constexpr quint8 IcmpDestUnreachable = 3;
inline constexpr quint8 IcmpSourceQuench = 4;
inline constexpr quint8 IcmpEchoRequest = 8;
inline constexpr quint8 IcmpTimeExceeded = 11;
inline constexpr quint8 IcmpParameterProblem = 12;
inline constexpr quint8 Icmp6DestUnreachable = 1;
inline constexpr quint8 Icmp6PacketTooBig = 2;
inline constexpr quint8 Icmp6TimeExceeded = 3;
inline constexpr quint8 Icmp6ParameterProblem = 4;
inline constexpr quint8 Icmp6EchoRequest = 128;
inline constexpr quint8 Icmp6EchoReply = 129;
inline constexpr int IcmpHeaderSize = 8;
inline constexpr int IpHeaderMinSize = 20;
inline constexpr int Ip6HeaderSize = 40;
inline constexpr int EchoDataSize = int(sizeof EchoReply::EchoData);

inline quint16 readRaw16(const unsigned char *at)
{
    quint16 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline quint32 readRaw32(const unsigned char *at)
{
    quint32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The IP status for an ICMP error message about our echo.
std::optional<quint32> statusOfIcmpError(int type, int code);
// The same for ICMPv6, each error mapped to the status of its IPv4 counterpart.
std::optional<quint32> statusOfIcmp6Error(int type, int code);
// The IP status for a failed send or a pending socket error.
quint32 statusOfErrno(int error);

// Fills the record's IPv6 address and zone from a sender's address.
void setAddress6(EchoReply &reply, const sockaddr_in6 &from);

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

// A packet read from a raw IPv4 socket: IP header, then the ICMP message. The socket
// sees ICMP messages of the whole host.
Heard parseRaw4(const unsigned char *packet, size_t size);
// A message read from a raw IPv6 socket: the ICMPv6 message alone (the kernel has
// checked its checksum), the hop limit in the control data.
Heard parseRaw6(Message &message, size_t size);
// A message read from a datagram socket: the ICMP message alone. The kernel chose the
// identifier and hands this socket only replies to it.
Heard parseDatagram(Message &message, size_t size, bool ipv6);
// One error queued on a datagram socket: an ICMP error about one of its echoes, or a
// local failure to deliver one. The quoted packet is the request as sent.
Heard parseDatagramError(Message &message, size_t size, bool ipv6);

} // namespace icmp
