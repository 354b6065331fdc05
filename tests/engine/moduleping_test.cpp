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
    std::array<quint8, 4> image;
    AddressError error;
};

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
    EXPECT_EQ(IPToAddress(QStringLiteral("1.0.0.128")).value, qint32(0x80000001u));
    EXPECT_EQ(IPToAddress(QStringLiteral("255.255.255.255")).value, -1);
}

TEST(EchoStatusText, NamesEveryStatus)
{
    const struct
    {
        qint64 status;
        const char *text;
    } table[] = {
        {0, "ip success"},
        {200, "ping timeout"},
        {11001, "ip buf too_small"},
        {11002, "ip dest net unreachable"},
        {11003, "ip dest host unreachable"},
        {11004, "ip dest prot unreachable"},
        {11005, "ip dest port unreachable"},
        {11006, "ip no resources"},
        {11007, "ip bad option"},
        {11008, "ip hw_error"},
        {11009, "ip packet too_big"},
        {11010, "ip req timed out"},
        {11011, "ip bad req"},
        {11012, "ip bad route"},
        {11013, "ip ttl expired transit"},
        {11014, "ip ttl expired reassem"},
        {11015, "ip param_problem"},
        {11016, "ip source quench"},
        {11017, "ip option too_big"},
        {11018, "ip bad destination"},
        {11019, "ip addr deleted"},
        {11020, "ip spec mtu change"},
        {11021, "ip mtu_change"},
        {11022, "ip unload"},
        {11023, "ip addr added"},
        {11050, "ip general failure"},
        {11255, "ip pending"},
        // Anything else, with two blanks after "unknown".
        {12345, "unknown  msg returned"},
        {11024, "unknown  msg returned"},
        {11000, "unknown  msg returned"},
        {1, "unknown  msg returned"},
        {-11010, "unknown  msg returned"},
    };
    for (const auto &entry : table)
        EXPECT_EQ(EchoStatusText(entry.status), QString::fromLatin1(entry.text)) << entry.status;
}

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
    SKIP_WITHOUT_ICMP_SOCKETS();
    EchoReply reply;
    const std::optional<qint32> result = PingHost(QString::fromLatin1(GetParam().address), reply);
    ASSERT_TRUE(result);
    EXPECT_EQ(reply.Status, 0u);
    EXPECT_EQ(*result, qint32(reply.RoundTripTime));
    EXPECT_LT(reply.RoundTripTime, 10000u); // the monitor's mark of a failed echo
    EXPECT_EQ(reply.Address, htonl(INADDR_LOOPBACK));
    EXPECT_GT(reply.Ttl, 0);
    EXPECT_EQ(reply.DataSize, 10);
    EXPECT_STREQ(reply.EchoData, "My Request");
}

INSTANTIATE_TEST_SUITE_P(Loopback, PingHostLive,
                         testing::Values(LiveCase{"Address", "127.0.0.1"},
                                         LiveCase{"HostName", "localhost"},
                                         LiveCase{"HostNameWithBlanks", " localhost "}),
                         [](const testing::TestParamInfo<LiveCase> &info) {
                             return info.param.name;
                         });

// Dotted texts with fewer than four parts convert to 0, which is never sent.
TEST(PingHost, ShortDottedTextIsABadDestination)
{
    for (const char *text : {"192.168.1", "127", ""}) {
        EchoReply reply;
        const std::optional<qint32> result = PingHost(QString::fromLatin1(text), reply);
        ASSERT_TRUE(result) << text;
        EXPECT_EQ(*result, -11018) << text;
        EXPECT_EQ(reply.Status, IpBadDestination) << text;
        EXPECT_EQ(reply.RoundTripTime, NoReplyRoundTripTime) << text;
    }
}

// A text that cannot be converted fails before anything is sent and leaves the record
// as the caller prepared it.
TEST(PingHost, MalformedDottedTextFailsAndLeavesTheRecord)
{
    for (const char *text : {"1..3.4", "1.2.3.4.5", "1.2.3.-"}) {
        EchoReply reply;
        reply.Status = 7;
        reply.RoundTripTime = 8;
        EXPECT_FALSE(PingHost(QString::fromLatin1(text), reply)) << text;
        EXPECT_EQ(reply.Status, 7u) << text;
        EXPECT_EQ(reply.RoundTripTime, 8u) << text;
    }
}

// Outcomes that need a network of their own: a host that never answers, and names
// that do not resolve (the namespace has no route to any name server, so the lookup
// never leaves the machine).
struct IsolatedPingCase
{
    const char *name;
    const char *address;
    qint32 result;
    quint32 status;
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
    IsolatedNetwork network;
    network.ignoreEchoes = true;
    const IsolatedRun run = RunIsolated(network, [&test] {
        ChildEcho echo;
        const std::optional<qint32> result =
            PingHost(QString::fromLatin1(test.address), echo.reply);
        echo.hasResult = result.has_value();
        echo.returned = result.value_or(0);
        return echo;
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.echo) << run.failure.toStdString();
    ASSERT_TRUE(run.echo->hasResult);
    EXPECT_EQ(run.echo->returned, test.result);
    EXPECT_EQ(run.echo->reply.Status, test.status);
    // What the task cycle takes for a failed echo.
    EXPECT_GT(run.echo->reply.RoundTripTime, 10000u);
}

INSTANTIATE_TEST_SUITE_P(
    Namespaces, PingHostIsolated,
    testing::Values(IsolatedPingCase{"SilentHost", "127.0.0.1", -11010, IpReqTimedOut},
                    IsolatedPingCase{"UnknownHostName", "no-such-host.invalid", -11018,
                                     IpBadDestination},
                    // A letter makes it a name, so it is looked up rather than converted.
                    IsolatedPingCase{"DottedTextWithALetter", "1.2.x.4", -11018, IpBadDestination}),
    [](const testing::TestParamInfo<IsolatedPingCase> &info) { return info.param.name; });
