// What the echo reads out of the packets the ICMP sockets hand over, on byte fixtures:
// no socket, no root and no namespace needed.

#include "platform/icmppackets_linux.h"

#include <QByteArray>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include <arpa/inet.h>
#include <linux/errqueue.h>

using namespace icmp;

namespace {

using Bytes = std::vector<unsigned char>;

// In host order; the parsers hand back both fields in network order, hence the htons in the
// expectations. The two bytes of each value differ, so a swapped pair would be noticed.
constexpr quint16 Identifier = 0x1234;
constexpr quint16 Sequence = 0x0007;

// Writes the high byte first, as on the wire: 0x1234 becomes 0x12, 0x34. The caller makes sure
// that at + 1 lies inside the bytes.
void put16(Bytes &bytes, size_t at, quint16 value)
{
    bytes[at] = quint8(value >> 8);
    bytes[at + 1] = quint8(value);
}

// The two joined. (Written out: GCC 12 takes vector::insert at -O3 for an overflow.)
Bytes joined(const Bytes &head, const Bytes &tail)
{
    Bytes bytes(head.size() + tail.size());
    std::copy(head.begin(), head.end(), bytes.begin());
    std::copy(tail.begin(), tail.end(), bytes.begin() + std::ptrdiff_t(head.size()));
    return bytes;
}

// An ICMP message: type, code, checksum, identifier, sequence, data. The checksum is
// right unless asked otherwise.
Bytes icmpMessage(quint8 type, quint8 code, const Bytes &data = {}, bool goodChecksum = true)
{
    Bytes message(8, 0);
    message[0] = type;
    message[1] = code;
    put16(message, 4, Identifier);
    put16(message, 6, Sequence);
    message = joined(message, data);
    // Must be computed while the checksum field at bytes 2 and 3 is still zero and after the data
    // is joined on, since the sum covers both.
    const quint16 sum = InternetChecksum(message.data(), message.size());
    put16(message, 2, goodChecksum ? sum : quint16(sum + 1));
    return message;
}

// An IPv4 header with `optionWords` words of options and the message after it.
Bytes ipv4Packet(const Bytes &payload, quint8 protocol = IPPROTO_ICMP, int optionWords = 0,
                 quint32 source = 0x7F000001, quint32 destination = 0x7F000002)
{
    // The total length and the header checksum stay zero, so a parser that began to check them
    // would reject these fixtures.
    Bytes packet(size_t(20 + 4 * optionWords), 0);
    // Version 4 in the high half, the header length in 32-bit words in the low half: two option
    // words give 0x47, a header of 28 bytes. The length has four bits, so optionWords may be at
    // most 10.
    packet[0] = quint8(0x40 | (5 + optionWords));
    packet[1] = 0x10; // type of service
    packet[6] = 0x40; // don't fragment
    packet[8] = 61;   // TTL
    packet[9] = protocol;
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first: for 0x7F000001, i = 0 shifts by 24 and stores 0x7F, i = 3
        // shifts by 0 and stores 0x01.
        packet[12 + size_t(i)] = quint8(source >> (24 - 8 * i));
        packet[16 + size_t(i)] = quint8(destination >> (24 - 8 * i));
    }
    packet = joined(packet, payload);
    return packet;
}

// An ICMP error message quoting `quoted` (an IP header and the start of its packet).
Bytes icmpError(quint8 type, quint8 code, const Bytes &quoted)
{
    // Bytes 4 to 7 stay zero, as an error carries no identifier or sequence of its own; the quoted
    // packet starts at byte 8.
    Bytes message(8, 0);
    message[0] = type;
    message[1] = code;
    message = joined(message, quoted);
    put16(message, 2, InternetChecksum(message.data(), message.size()));
    return message;
}

// A count beyond the end gives all the bytes there are.
Bytes firstBytes(const Bytes &bytes, size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(count, bytes.size())));
}

struct Expected
{
    Heard::Kind kind;
    // Compared just for Failed outcomes, so the other rows leave it out.
    quint32 status = 0;
};

struct Raw4Case
{
    const char *name;
    Bytes packet;
    Expected expected;
};

void PrintTo(const Raw4Case &c, std::ostream *os)
{
    *os << c.name;
}

// Must stay above QuotedRequest, which is built from it: globals of one file are initialized in
// the order of their definitions.
const Bytes Request = icmpMessage(IcmpEchoRequest, 0, {'h', 'i'});
// Our request as sent to 127.0.0.2, as a router quotes it: IP header and 8 bytes.
const Bytes QuotedRequest =
    firstBytes(ipv4Packet(Request, IPPROTO_ICMP, 0, 0x7F000001, 0x7F000002), 28);

class ParseRaw4 : public testing::TestWithParam<Raw4Case>
{
};

TEST_P(ParseRaw4, TellsRepliesAndErrorsAboutOurEchoesFromAnythingElse)
{
    const Raw4Case &c = GetParam();
    const Heard heard = parseRaw4(c.packet.data(), c.packet.size());
    EXPECT_EQ(heard.kind, c.expected.kind);
    if (heard.kind == Heard::Kind::Failed) {
        EXPECT_EQ(heard.status, c.expected.status);
        // Stops the test before the next line would dereference an empty target.
        ASSERT_TRUE(heard.quotedTarget);
        EXPECT_EQ(heard.quotedTarget->ipv4, htonl(0x7F000002)) << "the quoted destination";
    }
    // The identifier and sequence are what ties a packet to an echo. For an error they come from
    // the quoted request, as icmpError leaves its own header without them.
    if (heard.kind != Heard::Kind::Nothing) {
        EXPECT_EQ(heard.identifier, htons(Identifier));
        EXPECT_EQ(heard.sequence, htons(Sequence));
    }
}

// Each failing quote has one thing wrong. In the truncated one, 24 bytes are the 20 of the IP
// header and 4 of the ICMP header, which ends just before the identifier. Ten option words make a
// header of 60 bytes that fills the whole packet and leaves no ICMP message.
INSTANTIATE_TEST_SUITE_P(
    Packets, ParseRaw4,
    testing::Values(
        Raw4Case{"EchoReply",
                 ipv4Packet(icmpMessage(IcmpEchoReply, 0, {'h', 'i'})),
                 {Heard::Kind::Echoed}},
        Raw4Case{"EchoReplyAfterIpOptions",
                 ipv4Packet(icmpMessage(IcmpEchoReply, 0, {'h', 'i'}), IPPROTO_ICMP, 2),
                 {Heard::Kind::Echoed}},
        Raw4Case{"EchoReplyWithABadChecksum",
                 ipv4Packet(icmpMessage(IcmpEchoReply, 0, {'h', 'i'}, false)),
                 {Heard::Kind::Nothing}},
        Raw4Case{"SomeoneElsesEchoRequest", ipv4Packet(Request), {Heard::Kind::Nothing}},
        Raw4Case{
            "ShorterThanAnIpHeader", firstBytes(ipv4Packet(Request), 19), {Heard::Kind::Nothing}},
        Raw4Case{
            "HeaderLengthPastTheEnd", ipv4Packet({}, IPPROTO_ICMP, 10), {Heard::Kind::Nothing}},
        Raw4Case{"NotIpv4",
                 [] {
                     Bytes packet = ipv4Packet(icmpMessage(IcmpEchoReply, 0));
                     // Version 6 with a header length of 5 words: the length still fits, so the
                     // version alone must make the parser refuse an otherwise good reply.
                     packet[0] = 0x65;
                     return packet;
                 }(),
                 {Heard::Kind::Nothing}},
        Raw4Case{"HostUnreachable",
                 ipv4Packet(icmpError(IcmpDestUnreachable, 1, QuotedRequest)),
                 {Heard::Kind::Failed, IpDestHostUnreachable}},
        Raw4Case{"NetworkProhibited",
                 ipv4Packet(icmpError(IcmpDestUnreachable, 9, QuotedRequest)),
                 {Heard::Kind::Failed, IpDestNetUnreachable}},
        Raw4Case{"FragmentationNeeded",
                 ipv4Packet(icmpError(IcmpDestUnreachable, 4, QuotedRequest)),
                 {Heard::Kind::Failed, IpPacketTooBig}},
        Raw4Case{"TtlExpiredInTransit",
                 ipv4Packet(icmpError(IcmpTimeExceeded, 0, QuotedRequest)),
                 {Heard::Kind::Failed, IpTtlExpiredTransit}},
        Raw4Case{"ReassemblyTimeExceeded",
                 ipv4Packet(icmpError(IcmpTimeExceeded, 1, QuotedRequest)),
                 {Heard::Kind::Failed, IpTtlExpiredReassem}},
        Raw4Case{"SourceQuench",
                 ipv4Packet(icmpError(IcmpSourceQuench, 0, QuotedRequest)),
                 {Heard::Kind::Failed, IpSourceQuench}},
        Raw4Case{"ErrorAboutAUdpDatagram",
                 ipv4Packet(icmpError(IcmpDestUnreachable, 3,
                                      firstBytes(ipv4Packet(Request, IPPROTO_UDP), 28))),
                 {Heard::Kind::Nothing}},
        Raw4Case{"ErrorAboutAnEchoReply",
                 ipv4Packet(icmpError(IcmpDestUnreachable, 1,
                                      firstBytes(ipv4Packet(icmpMessage(IcmpEchoReply, 0)), 28))),
                 {Heard::Kind::Nothing}},
        Raw4Case{"ErrorWithATruncatedQuote",
                 ipv4Packet(icmpError(IcmpDestUnreachable, 1, firstBytes(QuotedRequest, 24))),
                 {Heard::Kind::Nothing}},
        Raw4Case{"UnknownErrorType",
                 ipv4Packet(icmpError(42, 0, QuotedRequest)),
                 {Heard::Kind::Nothing}}),
    [](const testing::TestParamInfo<Raw4Case> &info) { return info.param.name; });

TEST(ParseRaw4Reply, KeepsTheIpFieldsAndTheEchoedData)
{
    // One option word moves the ICMP message from byte 20 to 24, so the right data also shows that
    // the header length was honoured.
    const Bytes packet =
        ipv4Packet(icmpMessage(IcmpEchoReply, 0, {'a', 'b', 'c'}), IPPROTO_ICMP, 1, 0x0A000001);
    const Heard heard = parseRaw4(packet.data(), packet.size());
    ASSERT_EQ(heard.kind, Heard::Kind::Echoed);
    EXPECT_EQ(heard.header.Address, htonl(0x0A000001));
    EXPECT_EQ(heard.header.Ttl, 61);
    EXPECT_EQ(heard.header.Tos, 0x10);
    // The top three bits of byte 6, moved down: 0x40 >> 5 is 2, don't fragment.
    EXPECT_EQ(heard.header.Flags, 2);
    EXPECT_EQ(heard.header.OptionsSize, 4);
    ASSERT_EQ(heard.dataSize, 3u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(heard.data), 3), QByteArray("abc"));
}

// A message as a socket would have handed it over, with one control message.
template<typename Value>
void setControl(Message &message, int level, int type, const Value &value, size_t extra = 0)
{
    // Clears what an earlier call left, so a message can be reused with another control message.
    message.header = {};
    message.header.msg_control = message.control;
    // CMSG_SPACE includes the padding after the value, CMSG_LEN below does not. The length has to
    // be set before CMSG_FIRSTHDR, which gives null if it is too small for a header.
    message.header.msg_controllen = CMSG_SPACE(sizeof value + extra);
    cmsghdr *c = CMSG_FIRSTHDR(&message.header);
    c->cmsg_level = level;
    c->cmsg_type = type;
    c->cmsg_len = CMSG_LEN(sizeof value + extra);
    std::memcpy(CMSG_DATA(c), &value, sizeof value);
}

// Returns the size as a receive call would, ready to pass to a parser. The bytes must fit into
// message.data, which isn't checked.
size_t setData(Message &message, const Bytes &bytes)
{
    std::memcpy(message.data, bytes.data(), bytes.size());
    return bytes.size();
}

TEST(ParseDatagram, TakesEchoRepliesOfItsFamilyWithTheirHopLimit)
{
    Message message;
    // A datagram socket delivers no IP header, so the TTL can come just from the control message,
    // and the sender from message.from.
    setControl(message, IPPROTO_IP, IP_TTL, 57);
    auto &from = reinterpret_cast<sockaddr_in &>(message.from);
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000001);
    size_t size = setData(message, icmpMessage(IcmpEchoReply, 0, {'x'}));
    Heard heard = parseDatagram(message, size, false);
    ASSERT_EQ(heard.kind, Heard::Kind::Echoed);
    EXPECT_EQ(heard.header.Address, htonl(0x7F000001));
    EXPECT_EQ(heard.header.Ttl, 57);
    EXPECT_EQ(heard.sequence, htons(Sequence));
    EXPECT_EQ(heard.dataSize, 1u);

    // An IPv6 reply type on the IPv4 socket, and a message shorter than a header.
    size = setData(message, icmpMessage(Icmp6EchoReply, 0));
    EXPECT_EQ(parseDatagram(message, size, false).kind, Heard::Kind::Nothing);
    // The type left in the buffer would suit IPv6, so it is the length, one byte short of the
    // 8-byte header, that rules the message out.
    EXPECT_EQ(parseDatagram(message, 7, true).kind, Heard::Kind::Nothing);

    Message message6;
    setControl(message6, IPPROTO_IPV6, IPV6_HOPLIMIT, 64);
    auto &from6 = reinterpret_cast<sockaddr_in6 &>(message6.from);
    from6.sin6_family = AF_INET6;
    from6.sin6_addr = in6addr_loopback;
    from6.sin6_scope_id = 3;
    size = setData(message6, icmpMessage(Icmp6EchoReply, 0));
    heard = parseDatagram(message6, size, true);
    ASSERT_EQ(heard.kind, Heard::Kind::Echoed);
    EXPECT_TRUE(heard.header.Address6Valid);
    EXPECT_EQ(heard.header.Address6[15], 1);
    EXPECT_EQ(heard.header.ScopeId6, 3u);
    EXPECT_EQ(heard.header.Ttl, 64);
}

TEST(ParseRaw6, TakesErrorsThatQuoteOurEchoRequest)
{
    // An IPv6 header is 40 bytes, with the next header at byte 6 and the destination in bytes 24
    // to 39, so the quoted ICMP message starts at byte 40.
    Bytes quoted(40, 0);
    quoted[0] = 0x60;
    quoted[6] = IPPROTO_ICMPV6;
    quoted[24 + 15] = 2; // to ::2
    const Bytes request = icmpMessage(Icmp6EchoRequest, 0);
    quoted = joined(quoted, request);

    Message message;
    setControl(message, IPPROTO_IPV6, IPV6_HOPLIMIT, 64);
    // icmpError leaves out the IPv6 pseudo-header that a real ICMPv6 checksum covers; parseRaw6 is
    // expected to take the message all the same.
    size_t size = setData(message, icmpError(Icmp6DestUnreachable, 4, quoted));
    Heard heard = parseRaw6(message, size);
    ASSERT_EQ(heard.kind, Heard::Kind::Failed);
    EXPECT_EQ(heard.status, IpDestPortUnreachable);
    ASSERT_TRUE(heard.quotedTarget);
    EXPECT_EQ(heard.quotedTarget->ipv6[15], 2);
    EXPECT_EQ(heard.identifier, htons(Identifier));

    size = setData(message, icmpError(Icmp6PacketTooBig, 0, quoted));
    EXPECT_EQ(parseRaw6(message, size).status, IpPacketTooBig);

    // The quote is of something else than an echo request.
    quoted[40] = Icmp6EchoReply;
    size = setData(message, icmpError(Icmp6DestUnreachable, 4, quoted));
    EXPECT_EQ(parseRaw6(message, size).kind, Heard::Kind::Nothing);

    size = setData(message, icmpMessage(Icmp6EchoReply, 0, {'z'}));
    EXPECT_EQ(parseRaw6(message, size).kind, Heard::Kind::Echoed);
}

// The extended error a datagram socket queues, with the offender's address after it.
struct QueuedError
{
    sock_extended_err error{};
    // Must directly follow the error, as that is where SO_EE_OFFENDER looks for the address.
    sockaddr_in offender{};
};

TEST(ParseDatagramError, MapsIcmpErrorsAndLocalFailures)
{
    struct Case
    {
        const char *name;
        quint8 origin;
        quint8 type;
        quint8 code;
        quint32 error;
        quint32 status;
    };
    // For an ICMP origin the type and code decide: the expired TTL comes with EHOSTUNREACH and
    // still maps to its own status. For a local origin type and code are 0 and the errno decides,
    // with the general failure for an errno like EIO.
    const Case cases[] = {
        {"PortUnreachable", SO_EE_ORIGIN_ICMP, IcmpDestUnreachable, 3, ECONNREFUSED,
         IpDestPortUnreachable},
        {"TtlExpired", SO_EE_ORIGIN_ICMP, IcmpTimeExceeded, 0, EHOSTUNREACH, IpTtlExpiredTransit},
        {"LocalMessageTooBig", SO_EE_ORIGIN_LOCAL, 0, 0, EMSGSIZE, IpPacketTooBig},
        {"LocalNoBuffers", SO_EE_ORIGIN_LOCAL, 0, 0, ENOBUFS, IpNoResources},
        {"LocalOther", SO_EE_ORIGIN_LOCAL, 0, 0, EIO, IpGeneralFailure},
    };
    for (const Case &c : cases) {
        QueuedError queued;
        queued.error.ee_origin = c.origin;
        queued.error.ee_type = c.type;
        queued.error.ee_code = c.code;
        queued.error.ee_errno = c.error;
        queued.offender.sin_family = AF_INET;
        queued.offender.sin_addr.s_addr = htonl(0x0A000001);
        Message message;
        setControl(message, IPPROTO_IP, IP_RECVERR, queued);
        // The error queue hands back the packet that was sent, so the data is an echo request, and
        // the sequence is read from it.
        const size_t size = setData(message, icmpMessage(IcmpEchoRequest, 0));
        const Heard heard = parseDatagramError(message, size, false);
        EXPECT_EQ(heard.kind, Heard::Kind::Failed) << c.name;
        EXPECT_EQ(heard.status, c.status) << c.name;
        EXPECT_EQ(heard.sequence, htons(Sequence)) << c.name;
        // A local failure comes from no other host, so the offender's address matters just for
        // ICMP errors.
        if (c.origin == SO_EE_ORIGIN_ICMP) {
            EXPECT_EQ(heard.header.Address, htonl(0x0A000001)) << c.name;
        }
    }

    // An ICMP type that says nothing about an echo, and no error in the control data.
    QueuedError queued;
    queued.error.ee_origin = SO_EE_ORIGIN_ICMP;
    queued.error.ee_type = IcmpEchoReply;
    Message message;
    setControl(message, IPPROTO_IP, IP_RECVERR, queued);
    size_t size = setData(message, icmpMessage(IcmpEchoRequest, 0));
    EXPECT_EQ(parseDatagramError(message, size, false).kind, Heard::Kind::Nothing);
    // Replaces the queued error with a TTL, so the data is still a valid echo request but nothing
    // says that it failed.
    setControl(message, IPPROTO_IP, IP_TTL, 64);
    EXPECT_EQ(parseDatagramError(message, size, false).kind, Heard::Kind::Nothing);
}

} // namespace
