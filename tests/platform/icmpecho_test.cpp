#include "isolatednetwork.h"
#include "platform/icmpecho.h"

#include "icmpsockets.h"
#include <QByteArray>

#include <gtest/gtest.h>
#include <ostream>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

const quint32 Loopback = htonl(INADDR_LOOPBACK);
constexpr int TimeoutMs = 200;
const QByteArray Payload("My Request");

void expectLoopbackEcho(int returned, const EchoReply &reply, const QByteArray &payload)
{
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(reply.Status, 0u);
    EXPECT_EQ(reply.Address, Loopback);
    EXPECT_LT(reply.RoundTripTime, 10000u); // the monitor's mark of a failed echo
    EXPECT_GT(reply.Ttl, 0);
    ASSERT_EQ(reply.DataSize, payload.size());
    EXPECT_EQ(QByteArray(reply.EchoData, reply.DataSize), payload);
    EXPECT_EQ(reply.EchoData[reply.DataSize], '\0');
}

} // namespace

TEST(IcmpEcho, LoopbackAnswersWithTheEchoedPayload)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    EchoReply reply;
    const int returned =
        IcmpSendEcho(Loopback, Payload.constData(), int(Payload.size()), reply, TimeoutMs);
    expectLoopbackEcho(returned, reply, Payload);
}

TEST(IcmpEcho, PayloadBytesComeBackUnchanged)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    const QByteArray payload("\x00\xff\x01zero\x00", 8);
    EchoReply reply;
    const int returned =
        IcmpSendEcho(Loopback, payload.constData(), int(payload.size()), reply, TimeoutMs);
    expectLoopbackEcho(returned, reply, payload);
}

TEST(IcmpEcho, EchoesInARowEachMatchTheirOwnReply)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    for (const char *payload : {"first", "second one", "3"}) {
        EchoReply reply;
        const int returned =
            IcmpSendEcho(Loopback, payload, int(qstrlen(payload)), reply, TimeoutMs);
        expectLoopbackEcho(returned, reply, QByteArray(payload));
    }
}

// Requests the echo refuses before anything is sent; no socket is needed for them.
struct RefusedRequest
{
    const char *name;
    quint32 address;
    int payloadSize;
    quint32 status;
};

void PrintTo(const RefusedRequest &request, std::ostream *out)
{
    *out << request.name;
}

class IcmpEchoRefused : public testing::TestWithParam<RefusedRequest>
{
};

TEST_P(IcmpEchoRefused, ReportsNoReplyWithItsStatus)
{
    const RefusedRequest &request = GetParam();
    char payload[300] = {};
    EchoReply reply;
    reply.Ttl = 99; // a stale field must not survive
    EXPECT_EQ(IcmpSendEcho(request.address, payload, request.payloadSize, reply, TimeoutMs), 0);
    EXPECT_EQ(reply.Status, request.status);
    EXPECT_EQ(reply.RoundTripTime, NoReplyRoundTripTime);
    EXPECT_EQ(reply.Ttl, 0);
    EXPECT_EQ(reply.DataSize, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, IcmpEchoRefused,
    testing::Values(
        // The local host would answer 0.0.0.0 itself, which would pass for a live server.
        RefusedRequest{"AddressZero", 0, 10, IpBadDestination},
        RefusedRequest{"PayloadLargerThanTheReplyArea", Loopback, 251, 11001},
        RefusedRequest{"NegativePayloadSize", Loopback, -1, 11011}),
    [](const testing::TestParamInfo<RefusedRequest> &info) { return info.param.name; });

// Echoes in a network namespace of their own.
struct IsolatedCase
{
    const char *name;
    IsolatedNetwork network;
    int returned;
    quint32 status;
};

void PrintTo(const IsolatedCase &test, std::ostream *out)
{
    *out << test.name;
}

class IcmpEchoIsolated : public testing::TestWithParam<IsolatedCase>
{
};

TEST_P(IcmpEchoIsolated, GivesTheExpectedOutcome)
{
    const IsolatedCase &test = GetParam();
    const IsolatedRun run = RunIsolated(test.network, [] {
        ChildEcho echo;
        echo.returned =
            IcmpSendEcho(Loopback, Payload.constData(), int(Payload.size()), echo.reply, TimeoutMs);
        return echo;
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.echo) << run.failure.toStdString();
    const EchoReply &reply = run.echo->reply;
    if (test.returned == 1) {
        expectLoopbackEcho(int(run.echo->returned), reply, Payload);
        return;
    }
    EXPECT_EQ(run.echo->returned, 0);
    EXPECT_EQ(reply.Status, test.status);
    EXPECT_EQ(reply.RoundTripTime, NoReplyRoundTripTime);
    EXPECT_EQ(reply.DataSize, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Namespaces, IcmpEchoIsolated,
    testing::Values(IsolatedCase{"HostIgnoresEchoes", {.ignoreEchoes = true}, 0, IpReqTimedOut},
                    IsolatedCase{"LoopbackDown", {.loopbackUp = false}, 0, 11002},
                    // Only the unprivileged kind can be had: no raw sockets, every group allowed.
                    IsolatedCase{"DatagramSocket",
                                 {.pingGroupRange = "0 2147483647", .dropRawSockets = true},
                                 1,
                                 0},
                    // Only the raw kind: the datagram kind is refused to every group.
                    IsolatedCase{"RawSocket", {.pingGroupRange = "1 0"}, 1, 0},
                    // Errors from a router on the way, read from each socket kind.
                    IsolatedCase{"HostUnreachableOnRawSocket",
                                 {.ignoreEchoes = true, .routerErrorType = 3, .routerErrorCode = 1},
                                 0,
                                 11003},
                    IsolatedCase{"PortUnreachableOnDatagramSocket",
                                 {.ignoreEchoes = true,
                                  .pingGroupRange = "0 2147483647",
                                  .dropRawSockets = true,
                                  .routerErrorType = 3,
                                  .routerErrorCode = 3},
                                 0,
                                 11005},
                    IsolatedCase{"TtlExpiredOnDatagramSocket",
                                 {.ignoreEchoes = true,
                                  .pingGroupRange = "0 2147483647",
                                  .dropRawSockets = true,
                                  .routerErrorType = 11,
                                  .routerErrorCode = 0},
                                 0,
                                 11013},
                    IsolatedCase{"NeitherSocketKind",
                                 {.pingGroupRange = "1 0", .dropRawSockets = true},
                                 0,
                                 IpGeneralFailure}),
    [](const testing::TestParamInfo<IsolatedCase> &info) { return info.param.name; });
