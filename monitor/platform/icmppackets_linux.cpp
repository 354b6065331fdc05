#include "platform/icmppackets_linux.h"

#include <linux/errqueue.h>

namespace icmp {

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

void setAddress6(EchoReply &reply, const sockaddr_in6 &from)
{
    std::memcpy(reply.Address6, &from.sin6_addr, sizeof reply.Address6);
    reply.ScopeId6 = from.sin6_scope_id;
    reply.Address6Valid = true;
}

namespace {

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

} // namespace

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

} // namespace icmp
