/*
 * Checks the ping layer in steps, from reading an address text up to real echoes. Tables first pin
 * down how a text becomes a 32-bit value or an EchoAddress; PingHost then runs against the
 * loopback addresses, and last inside an isolated network that ignores echoes or answers them with
 * an ICMPv6 error. An isolated case calls PingHost in a callback and carries the result out in a
 * ChildEcho, so the expectations are checked by the calling test. Live and isolated tests skip
 * themselves where the machine does not permit the sockets or the isolation they need.
 */
#include "engine/moduleping.h"
#include "isolatednetwork.h"

#include "icmpsockets.h"
#include <QtEndian>
#include <array>
#include <cstring>

#include <gtest/gtest.h>
#include <ostream>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// The value's memory image on a little-endian machine, lowest address first.
std::array<quint8, 4> memoryImage(qint32 value)
{
    const quint32 image = qToLittleEndian(quint32(value));
    std::array<quint8, 4> bytes{};
    std::memcpy(bytes.data(), &image, 4);
    return bytes;
}

} // namespace

struct AddressCase
{
    const char *name;
    const char *text;
    // Compared for failing rows too, so those must state the value left beside the error: four
    // zero bytes.
    std::array<quint8, 4> image;
    AddressError error;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of AddressCase.
void PrintTo(const AddressCase &test, std::ostream *out)
{
    *out << test.name;
}

class IPToAddressCases : public testing::TestWithParam<AddressCase>
{
};

TEST_P(IPToAddressCases, ConvertsOrFails)
{
    const AddressCase &test = GetParam();
    const AddressResult result = IPToAddress(QString::fromUtf8(test.text));
    EXPECT_EQ(result.error, test.error);
    EXPECT_EQ(memoryImage(result.value), test.image);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IPToAddressCases,
    testing::Values(
        AddressCase{"PrivateAddress", "192.168.1.10", {0xC0, 0xA8, 0x01, 0x0A}, AddressError::None},
        AddressCase{"TenNet", "10.0.0.1", {0x0A, 0x00, 0x00, 0x01}, AddressError::None},
        AddressCase{"AllOnes", "255.255.255.255", {0xFF, 0xFF, 0xFF, 0xFF}, AddressError::None},
        AddressCase{"BlanksAroundParts", " 1 .2. 3 .4 ", {1, 2, 3, 4}, AddressError::None},
        AddressCase{"PartAbove255KeepsLowByte", "1.2.3.256", {1, 2, 3, 0x00}, AddressError::None},
        AddressCase{"PartOf300", "1.2.3.300", {1, 2, 3, 0x2C}, AddressError::None},
        AddressCase{"NegativePartTwosComplement", "1.2.3.-1", {1, 2, 3, 0xFF}, AddressError::None},
        AddressCase{"HostNameWithoutDots", "server", {0, 0, 0, 0}, AddressError::None},
        AddressCase{"ThreeParts", "192.168.1", {0, 0, 0, 0}, AddressError::None},
        AddressCase{"Empty", "", {0, 0, 0, 0}, AddressError::None},
        AddressCase{"FiveParts", "1.2.3.4.5", {0, 0, 0, 0}, AddressError::Index},
        AddressCase{"TrailingDot", "1.2.3.4.", {0, 0, 0, 0}, AddressError::Index},
        AddressCase{"LetterPart", "1.2.x.4", {0, 0, 0, 0}, AddressError::Type},
        AddressCase{"EmptyPart", "1..3.4", {0, 0, 0, 0}, AddressError::Type},
        AddressCase{"ThreePartHostName", "www.example.com", {0, 0, 0, 0}, AddressError::None},
        AddressCase{"FourPartHostName", "mail.example.co.uk", {0, 0, 0, 0}, AddressError::Type}),
    [](const testing::TestParamInfo<AddressCase> &info) { return info.param.name; });

TEST(IPToAddress, IsTheSigned32BitValueOfTheReversedBytes)
{
    EXPECT_EQ(IPToAddress(QStringLiteral("192.168.1.10")).value, 0x0A01A8C0);
    // A last part of 128 or more sets the sign bit, so the unsigned literal needs the cast to
    // compare as the same negative number.
    EXPECT_EQ(IPToAddress(QStringLiteral("1.0.0.128")).value, qint32(0x80000001u));
    // A valid address can be negative, even -1, so failure has to be read from the error field and
    // not from the value.
    EXPECT_EQ(IPToAddress(QStringLiteral("255.255.255.255")).value, -1);
}

// The names come from the one status table; what matters here is that every code the
// echo layer writes is named, and that codes outside the table are not.
TEST(EchoStatusText, NamesTheTableAndNothingElse)
{
    // Walking the table covers a new entry without a change here, but cannot notice a missing one;
    // the explicit list that follows does that.
    for (const EchoStatusName &entry : EchoStatusNames)
        EXPECT_EQ(EchoStatusText(entry.status), QString::fromLatin1(entry.text)) << entry.status;
    for (quint32 status : {IpReqTimedOut, IpBadDestination, IpGeneralFailure, IpDestNetUnreachable,
                           IpDestHostUnreachable, IpDestPortUnreachable, IpPacketTooBig,
                           IpTtlExpiredTransit, IpParamProblem})
        EXPECT_NE(EchoStatusText(status), QString::fromLatin1(UnknownEchoStatusText)) << status;
    // The signed loop variable keeps the negative code negative up to the call; it must get the
    // fallback text as well. The two blanks in that text are part of what is expected.
    for (qint64 status : {12345, 11024, 11000, 1, -11010})
        EXPECT_EQ(EchoStatusText(status), QStringLiteral("unknown  msg returned")) << status;
}

// Address texts and where their echo goes.
struct EchoAddressCase
{
    const char *name;
    const char *text;
    EchoAddress::Kind kind;
    // This field and the two after it are compared only when kind is Target.
    EchoTarget::Family family;
    const char *address; // the target as text, for a target
    quint32 scopeId;
};

void PrintTo(const EchoAddressCase &test, std::ostream *out)
{
    *out << test.name;
}

class ReadEchoAddressCases : public testing::TestWithParam<EchoAddressCase>
{
};

TEST_P(ReadEchoAddressCases, ChoosesTheFamilyAndAddress)
{
    const EchoAddressCase &test = GetParam();
    const EchoAddress read = ReadEchoAddress(QString::fromUtf8(test.text));
    // Stops here on a mismatch, because the target fields mean something only for a Target.
    ASSERT_EQ(read.kind, test.kind);
    if (test.kind != EchoAddress::Kind::Target)
        return;
    ASSERT_EQ(read.target.family, test.family);
    EchoReply asReply; // the target written as a reply's address, to compare as text
    if (test.family == EchoTarget::Family::IPv6) {
        std::memcpy(asReply.Address6, read.target.ipv6.data(), 16);
        asReply.Address6Valid = true;
    } else {
        asReply.Address = read.target.ipv4;
    }
    // A target of 0, as "192.168.1" gives, is expected to read as an empty text.
    EXPECT_EQ(EchoReplyAddressText(asReply), QString::fromLatin1(test.address));
    EXPECT_EQ(read.target.scopeId, test.scopeId);
}

using Kind = EchoAddress::Kind;
constexpr auto V4 = EchoTarget::Family::IPv4;
constexpr auto V6 = EchoTarget::Family::IPv6;

// Blanks and brackets around a literal are dropped. The zone "lo" becomes its interface index, 1,
// while a numeric zone such as 7 is taken as it stands. "1:2:3" has colons but is no IPv6 address;
// it ends as an IPv4 target with an empty address text, like a short dotted text, and not as a
// host name.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadEchoAddressCases,
    testing::Values(
        EchoAddressCase{"Ipv4", "192.168.1.10", Kind::Target, V4, "192.168.1.10", 0},
        EchoAddressCase{"Ipv6Loopback", "::1", Kind::Target, V6, "::1", 0},
        EchoAddressCase{"Ipv6InBrackets", " [2001:db8::10] ", Kind::Target, V6, "2001:db8::10", 0},
        EchoAddressCase{"LinkLocalWithZoneName", "fe80::1%lo", Kind::Target, V6, "fe80::1", 1},
        EchoAddressCase{"LinkLocalWithZoneNumber", "fe80::1%7", Kind::Target, V6, "fe80::1", 7},
        EchoAddressCase{"Ipv4MappedGoesOverIpv4", "::ffff:127.0.0.1", Kind::Target, V4, "127.0.0.1",
                        0},
        EchoAddressCase{"HostName", "ip6-localhost", Kind::HostName, V4, "", 0},
        EchoAddressCase{"NotAnIpv6Literal", "1:2:3", Kind::Target, V4, "", 0},
        EchoAddressCase{"ShortDottedText", "192.168.1", Kind::Target, V4, "", 0},
        EchoAddressCase{"MalformedDottedText", "1..3.4", Kind::Unconvertible, V4, "", 0}),
    [](const testing::TestParamInfo<EchoAddressCase> &info) { return info.param.name; });

struct LiveCase
{
    const char *name;
    const char *address;
};

void PrintTo(const LiveCase &test, std::ostream *out)
{
    *out << test.name;
}

class PingHostLive : public testing::TestWithParam<LiveCase>
{
};

TEST_P(PingHostLive, ReturnsTheRoundTripTimeOfTheEcho)
{
    const QString address = QString::fromLatin1(GetParam().address);
    const bool ipv6 = address.contains(u':');
    if (!icmpSocketsAllowed(ipv6 ? AF_INET6 : AF_INET))
        GTEST_SKIP() << "no ICMP socket of this address family is allowed here";
    EchoReply reply;
    const std::optional<qint32> result = PingHost(address, reply);
    ASSERT_TRUE(result);
    EXPECT_EQ(reply.Status, 0u);
    // A successful call returns the time itself and a failed one the negated status, so 0 is a
    // valid result for a very quick echo.
    EXPECT_EQ(*result, qint32(reply.RoundTripTime));
    EXPECT_LT(reply.RoundTripTime, 10000u); // the monitor's mark of a failed echo
    EXPECT_EQ(EchoReplyAddressText(reply),
              ipv6 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1"));
    // Address is in network byte order, hence htonl, and stays 0 when the reply came over IPv6.
    EXPECT_EQ(reply.Address, ipv6 ? 0u : htonl(INADDR_LOOPBACK));
    EXPECT_GT(reply.Ttl, 0);
    // "My Request" is 10 bytes without its terminator; the string comparison that follows also
    // needs a zero byte after them.
    EXPECT_EQ(reply.DataSize, 10);
    EXPECT_STREQ(reply.EchoData, "My Request");
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, PingHostLive,
    testing::Values(LiveCase{"Address", "127.0.0.1"}, LiveCase{"HostName", "localhost"},
                    LiveCase{"HostNameWithBlanks", " localhost "}, LiveCase{"Ipv6Address", "::1"},
                    LiveCase{"Ipv6AddressInBrackets", "[::1]"}),
    [](const testing::TestParamInfo<LiveCase> &info) { return info.param.name; });

// Dotted texts with fewer than four parts convert to 0, which is never sent.
TEST(PingHost, ShortDottedTextIsABadDestination)
{
    // Unlike a malformed text, a short or empty one still yields a result, which holds the negated
    // status.
    for (const char *text : {"192.168.1", "127", ""}) {
        EchoReply reply;
        const std::optional<qint32> result = PingHost(QString::fromLatin1(text), reply);
        ASSERT_TRUE(result) << text;
        // The cast comes before the minus because negating the unsigned status would wrap around.
        EXPECT_EQ(*result, -qint32(IpBadDestination)) << text;
        EXPECT_EQ(reply.Status, IpBadDestination) << text;
        EXPECT_EQ(reply.RoundTripTime, NoReplyRoundTripTime) << text;
    }
}

// A text that cannot be converted fails before anything is sent and leaves the record
// as the caller prepared it.
TEST(PingHost, MalformedDottedTextFailsAndLeavesTheRecord)
{
    // An empty part, a fifth part and a sign without digits.
    for (const char *text : {"1..3.4", "1.2.3.4.5", "1.2.3.-"}) {
        EchoReply reply;
        // Arbitrary marks that tell an untouched record from one PingHost has filled in.
        reply.Status = 7;
        reply.RoundTripTime = 8;
        EXPECT_FALSE(PingHost(QString::fromLatin1(text), reply)) << text;
        EXPECT_EQ(reply.Status, 7u) << text;
        EXPECT_EQ(reply.RoundTripTime, 8u) << text;
    }
}

// Names the namespaces' hosts file gives: one with an IPv6 address only, one with both.
constexpr char HostsFile[] = "127.0.0.1 localhost\n"
                             "::1 v6only.qorvin.test\n"
                             "::1 dual.qorvin.test\n"
                             "127.0.0.1 dual.qorvin.test\n";

// Outcomes that need a network of their own: a host that never answers, and names
// that do not resolve (the namespace has no route to any name server, so the lookup
// never leaves the machine).
struct IsolatedPingCase
{
    const char *name;
    const char *address;
    qint32 result;
    quint32 status;
    // A row that gives its own network replaces this whole object: {.ignoreEchoes6 = true} neither
    // ignores IPv4 echoes nor brings the hosts file along.
    IsolatedNetwork network = {.ignoreEchoes = true, .hostsFile = HostsFile};
};

void PrintTo(const IsolatedPingCase &test, std::ostream *out)
{
    *out << test.name;
}

class PingHostIsolated : public testing::TestWithParam<IsolatedPingCase>
{
};

TEST_P(PingHostIsolated, ReportsAFailedEcho)
{
    const IsolatedPingCase &test = GetParam();
    const IsolatedRun run = RunIsolated(test.network, [&test] {
        ChildEcho echo;
        const std::optional<qint32> result =
            PingHost(QString::fromLatin1(test.address), echo.reply);
        // The optional travels as a flag and a number, since the fallback 0 alone would look like
        // a real result.
        echo.hasResult = result.has_value();
        echo.returned = result.value_or(0);
        return echo;
    });
    // The order matters: a skipped run has no echo to check, and a missing echo is explained by
    // the failure text.
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.echo) << run.failure.toStdString();
    ASSERT_TRUE(run.echo->hasResult);
    EXPECT_EQ(run.echo->returned, test.result);
    EXPECT_EQ(run.echo->reply.Status, test.status);
    // What the task cycle takes for a failed echo.
    EXPECT_GT(run.echo->reply.RoundTripTime, 10000u);
}

// A name that cannot be resolved ends with the same status as a short dotted text. In the router
// case the IPv6 echoes are ignored as well, so that no normal reply competes with the error of
// type 1, code 3.
INSTANTIATE_TEST_SUITE_P(
    Namespaces, PingHostIsolated,
    testing::Values(
        IsolatedPingCase{"SilentHost", "127.0.0.1", -qint32(IpReqTimedOut), IpReqTimedOut},
        IsolatedPingCase{"UnknownHostName", "no-such-host.invalid", -qint32(IpBadDestination),
                         IpBadDestination},
        // A letter makes it a name, so it is looked up rather than converted.
        IsolatedPingCase{"DottedTextWithALetter", "1.2.x.4", -qint32(IpBadDestination),
                         IpBadDestination},
        IsolatedPingCase{"SilentIpv6Host",
                         "::1",
                         -qint32(IpReqTimedOut),
                         IpReqTimedOut,
                         {.ignoreEchoes6 = true}},
        // IPv6 answers here, IPv4 does not: a name with both is pinged over IPv4.
        IsolatedPingCase{"NameWithBothAddressesPrefersIpv4", "dual.qorvin.test",
                         -qint32(IpReqTimedOut), IpReqTimedOut},
        IsolatedPingCase{"Ipv6RouterReportsAddressUnreachable",
                         "::1",
                         -qint32(IpDestHostUnreachable),
                         IpDestHostUnreachable,
                         {.ignoreEchoes6 = true, .router6ErrorType = 1, .router6ErrorCode = 3}}),
    [](const testing::TestParamInfo<IsolatedPingCase> &info) { return info.param.name; });

// A name whose only address is IPv6 is pinged over IPv6.
TEST(PingHost, NameWithOnlyAnIpv6AddressIsPingedOverIpv6)
{
    const IsolatedRun run = RunIsolated({.hostsFile = HostsFile}, [] {
        ChildEcho echo;
        const std::optional<qint32> result =
            PingHost(QStringLiteral("v6only.qorvin.test"), echo.reply);
        echo.hasResult = result.has_value();
        echo.returned = result.value_or(-1);
        return echo;
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.echo) << run.failure.toStdString();
    // Permission is judged by the status from inside the isolated network, because asking
    // icmpSocketsAllowed out here would describe a different environment.
    if (run.echo->reply.Status == IpGeneralFailure)
        GTEST_SKIP() << "no ICMPv6 socket is allowed here";
    ASSERT_TRUE(run.echo->hasResult);
    EXPECT_EQ(run.echo->reply.Status, 0u);
    EXPECT_EQ(run.echo->returned, qint32(run.echo->reply.RoundTripTime));
    EXPECT_EQ(EchoReplyAddressText(run.echo->reply), QStringLiteral("::1"));
    EXPECT_STREQ(run.echo->reply.EchoData, "My Request");
}
