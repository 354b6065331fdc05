/*
 * Sends ICMP echoes over IPv4 and IPv6, through IcmpSendEcho one at a time and through EchoBatch
 * many at once, and checks the returned count and the EchoReply fields. Successful loopback echoes
 * are mostly judged by one shared helper. Cases that need a silent host, router errors, restricted
 * sockets or a late echoer run as a lambda in a network namespace, and the test body judges what
 * the lambda hands back. The deadline tests give the batch a clock that they move by hand, so they
 * need no real waiting.
 */
#include "isolatednetwork.h"
#include "platform/icmpecho.h"

#include "icmpsockets.h"
#include <QByteArray>
#include <QStringList>
#include <chrono>

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <poll.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// In network byte order, the form in which EchoTarget::V4 takes an address and EchoReply::Address
// reports it, so the two compare directly.
const quint32 Loopback = htonl(INADDR_LOOPBACK);
// Several pauses and delays below are chosen around this value: 40 ms lies inside it, 300 and 450
// ms beyond it. Changing it means checking those numbers too.
constexpr int TimeoutMs = 200;
const QByteArray Payload("My Request");

// Builds ::1 by setting the last byte alone, so it relies on a default EchoTarget having zeros in
// the other fifteen.
EchoTarget loopback6()
{
    EchoTarget target;
    target.family = EchoTarget::Family::IPv6;
    target.ipv6[15] = 1;
    return target;
}

// The valid flag is tested first, so a reply that carries no IPv6 address fails whatever its bytes
// hold.
bool isLoopback6(const EchoReply &reply)
{
    const quint8 expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return reply.Address6Valid && std::memcmp(reply.Address6, expected, 16) == 0;
}

// Checks everything a successful loopback echo must report. The ASSERT inside leaves this helper
// alone and not the calling test, which is why callers that loop ask HasFailure() afterwards.
void expectLoopbackEcho(int returned, const EchoReply &reply, const QByteArray &payload,
                        EchoTarget::Family family = EchoTarget::Family::IPv4)
{
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(reply.Status, 0u);
    if (family == EchoTarget::Family::IPv4)
        EXPECT_EQ(reply.Address, Loopback);
    else
        EXPECT_TRUE(isLoopback6(reply));
    EXPECT_LT(reply.RoundTripTime, 10000u); // the monitor's mark of a failed echo
    // Measured to the microsecond: a loopback echo takes some, never none.
    EXPECT_GT(reply.RoundTripUs, 0u);
    // The millisecond field is the microsecond one cut down, not rounded: 850 us gives 0 ms and
    // 1999 us gives 1 ms. A fast echo may therefore show 0 ms while RoundTripUs stays above zero.
    EXPECT_EQ(reply.RoundTripTime, reply.RoundTripUs / 1000);
    EXPECT_GT(reply.Ttl, 0);
    // Must stop here on a mismatch, because the next two lines use DataSize as a length and as an
    // index into EchoData.
    ASSERT_EQ(reply.DataSize, payload.size());
    EXPECT_EQ(QByteArray(reply.EchoData, reply.DataSize), payload);
    // The byte after the payload is a terminator that DataSize does not count, so text payloads
    // can be read as C strings.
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

TEST(IcmpEcho, Ipv6LoopbackAnswersWithTheEchoedPayloadAndHopLimit)
{
    SKIP_WITHOUT_ICMPV6_SOCKETS();
    EchoReply reply;
    const int returned =
        IcmpSendEcho(loopback6(), Payload.constData(), int(Payload.size()), reply, TimeoutMs);
    expectLoopbackEcho(returned, reply, Payload, EchoTarget::Family::IPv6);
    EXPECT_EQ(reply.Address, 0u) << "the IPv4 field stays empty";
}

TEST(IcmpEcho, PayloadBytesComeBackUnchanged)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    // The length is given because the payload starts with a zero byte: without it QByteArray would
    // stop there and be empty. The eight bytes are 00, ff, 01, the four letters and a closing 00,
    // so a zero is tested at both ends.
    const QByteArray payload("\x00\xff\x01zero\x00", 8);
    EchoReply reply;
    const int returned =
        IcmpSendEcho(Loopback, payload.constData(), int(payload.size()), reply, TimeoutMs);
    expectLoopbackEcho(returned, reply, payload);
}

TEST(IcmpEcho, EchoesInARowEachMatchTheirOwnReply)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    // Payloads of 5, 10 and 1 bytes differ in size as well as content, so a reply that belongs to
    // an earlier echo, or bytes left over from a longer one, would fail the comparison.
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
    EchoTarget target;
    int payloadSize;
    quint32 status;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of a dump of the struct's bytes.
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
    // Larger than the biggest size asked for, 251, so the buffer really holds as many bytes as the
    // request claims.
    char payload[300] = {};
    EchoReply reply;
    reply.Ttl = 99; // a stale field must not survive
    EXPECT_EQ(IcmpSendEcho(request.target, payload, request.payloadSize, reply, TimeoutMs), 0);
    EXPECT_EQ(reply.Status, request.status);
    // A refused echo must carry the same round-trip mark as one that got no reply, so a caller
    // that looks at the time alone cannot take it for a fast answer.
    EXPECT_EQ(reply.RoundTripTime, NoReplyRoundTripTime);
    EXPECT_EQ(reply.Ttl, 0);
    EXPECT_EQ(reply.DataSize, 0);
}

// The last argument turns each case's name into the end of the test's name, as in
// Requests/IcmpEchoRefused.ReportsNoReplyWithItsStatus/AddressZero. GoogleTest needs these names
// to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Requests, IcmpEchoRefused,
    testing::Values(
        // The local host would answer 0.0.0.0 itself, which would pass for a live server.
        RefusedRequest{"AddressZero", EchoTarget::V4(0), 10, IpBadDestination},
        RefusedRequest{
            "Ipv6Unspecified", {.family = EchoTarget::Family::IPv6}, 10, IpBadDestination},
        RefusedRequest{"PayloadLargerThanTheReplyArea", EchoTarget::V4(Loopback), 251,
                       IpBufTooSmall},
        RefusedRequest{"NegativePayloadSize", EchoTarget::V4(Loopback), -1, IpBadReq}),
    [](const testing::TestParamInfo<RefusedRequest> &info) { return info.param.name; });

// Echoes in a network namespace of their own.
struct IsolatedCase
{
    const char *name;
    IsolatedNetwork network;
    // The expected return value, 1 for a reply and 0 for none; it also picks which checks run.
    int returned;
    // Compared when no reply is expected. For a returned value of 1 the shared helper demands
    // status 0 by itself.
    quint32 status;
    // Last and with a default, so the IPv4 cases can leave it out.
    EchoTarget::Family family = EchoTarget::Family::IPv4;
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
    const bool ipv6 = test.family == EchoTarget::Family::IPv6;
    // The lambda makes no checks of its own: it copies the return value and the reply into a
    // ChildEcho, and all judging happens below on what came back.
    const IsolatedRun run = RunIsolated(test.network, [ipv6] {
        ChildEcho echo;
        const EchoTarget target = ipv6 ? loopback6() : EchoTarget::V4(Loopback);
        echo.returned =
            IcmpSendEcho(target, Payload.constData(), int(Payload.size()), echo.reply, TimeoutMs);
        return echo;
    });
    // Looked at before the echo, so that a run with a reason to skip is reported as skipped and
    // does not fail at the assertion below.
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.echo) << run.failure.toStdString();
    const EchoReply &reply = run.echo->reply;
    if (test.returned == 1) {
        expectLoopbackEcho(int(run.echo->returned), reply, Payload, test.family);
        return;
    }
    EXPECT_EQ(run.echo->returned, 0);
    EXPECT_EQ(reply.Status, test.status);
    EXPECT_EQ(reply.RoundTripTime, NoReplyRoundTripTime);
    EXPECT_EQ(reply.DataSize, 0);
}

// Router errors are paired with a host that ignores echoes, so no genuine reply competes with the
// error. Type numbers belong to their family: type 3 with code 1 is an unreachable host in ICMPv4,
// while in ICMPv6 type 3 is an exceeded hop limit and an unreachable address is type 1 with code
// 3. With loopback down the families differ as well: IPv4 expects an unreachable network, IPv6 an
// unreachable host.
INSTANTIATE_TEST_SUITE_P(
    Namespaces, IcmpEchoIsolated,
    testing::Values(
        IsolatedCase{"HostIgnoresEchoes", {.ignoreEchoes = true}, 0, IpReqTimedOut},
        IsolatedCase{"LoopbackDown", {.loopbackUp = false}, 0, IpDestNetUnreachable},
        // Only the unprivileged kind can be had: no raw sockets, every group allowed.
        IsolatedCase{
            "DatagramSocket", {.pingGroupRange = "0 2147483647", .dropRawSockets = true}, 1, 0},
        // Only the raw kind: the datagram kind is refused to every group.
        IsolatedCase{"RawSocket", {.pingGroupRange = "1 0"}, 1, 0},
        // Errors from a router on the way, read from each socket kind.
        IsolatedCase{"HostUnreachableOnRawSocket",
                     {.ignoreEchoes = true, .routerErrorType = 3, .routerErrorCode = 1},
                     0,
                     IpDestHostUnreachable},
        IsolatedCase{"PortUnreachableOnDatagramSocket",
                     {.ignoreEchoes = true,
                      .pingGroupRange = "0 2147483647",
                      .dropRawSockets = true,
                      .routerErrorType = 3,
                      .routerErrorCode = 3},
                     0,
                     IpDestPortUnreachable},
        IsolatedCase{"TtlExpiredOnDatagramSocket",
                     {.ignoreEchoes = true,
                      .pingGroupRange = "0 2147483647",
                      .dropRawSockets = true,
                      .routerErrorType = 11,
                      .routerErrorCode = 0},
                     0,
                     IpTtlExpiredTransit},
        IsolatedCase{"NeitherSocketKind",
                     {.pingGroupRange = "1 0", .dropRawSockets = true},
                     0,
                     IpGeneralFailure},
        // The same over IPv6.
        IsolatedCase{"Ipv6HostIgnoresEchoes",
                     {.ignoreEchoes6 = true},
                     0,
                     IpReqTimedOut,
                     EchoTarget::Family::IPv6},
        // With lo down, ::1 is no address of the host at all.
        IsolatedCase{"Ipv6LoopbackDown",
                     {.loopbackUp = false},
                     0,
                     IpDestHostUnreachable,
                     EchoTarget::Family::IPv6},
        IsolatedCase{"Ipv6DatagramSocket",
                     {.pingGroupRange = "0 2147483647", .dropRawSockets = true},
                     1,
                     0,
                     EchoTarget::Family::IPv6},
        IsolatedCase{"Ipv6RawSocket", {.pingGroupRange = "1 0"}, 1, 0, EchoTarget::Family::IPv6},
        IsolatedCase{"Ipv6AddressUnreachableOnRawSocket",
                     {.ignoreEchoes6 = true, .router6ErrorType = 1, .router6ErrorCode = 3},
                     0,
                     IpDestHostUnreachable,
                     EchoTarget::Family::IPv6},
        IsolatedCase{"Ipv6PacketTooBigOnRawSocket",
                     {.ignoreEchoes6 = true, .router6ErrorType = 2},
                     0,
                     IpPacketTooBig,
                     EchoTarget::Family::IPv6},
        IsolatedCase{"Ipv6HopLimitExceededOnRawSocket",
                     {.ignoreEchoes6 = true, .router6ErrorType = 3},
                     0,
                     IpTtlExpiredTransit,
                     EchoTarget::Family::IPv6},
        IsolatedCase{"Ipv6ParameterProblemOnRawSocket",
                     {.ignoreEchoes6 = true, .router6ErrorType = 4, .router6ErrorCode = 1},
                     0,
                     IpParamProblem,
                     EchoTarget::Family::IPv6},
        IsolatedCase{"Ipv6PortUnreachableOnDatagramSocket",
                     {.pingGroupRange = "0 2147483647",
                      .dropRawSockets = true,
                      .ignoreEchoes6 = true,
                      .router6ErrorType = 1,
                      .router6ErrorCode = 4},
                     0,
                     IpDestPortUnreachable,
                     EchoTarget::Family::IPv6}),
    [](const testing::TestParamInfo<IsolatedCase> &info) { return info.param.name; });

// Echoes sent side by side in one batch.
TEST(EchoBatch, ManyEchoesAtOnceEachMatchTheirOwnReply)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    const bool withIpv6 = icmpSocketsAllowed(AF_INET6);
    constexpr int Echoes = 3000;
    EchoBatch batch;
    std::vector<EchoBatch::Ticket> tickets;
    std::vector<QByteArray> payloads;
    for (int i = 0; i < Echoes; ++i) {
        // The payload is the echo's own number, so no two are alike and a reply credited to the
        // wrong ticket shows up as wrong content.
        payloads.push_back(QByteArray::number(i));
        const EchoTarget target = withIpv6 && i % 2 ? loopback6() : EchoTarget::V4(Loopback);
        // Uses 2000 ms instead of TimeoutMs, since the first echoes may have to wait until all the
        // others are sent before anything here reads their replies.
        tickets.push_back(
            batch.Send(target, payloads.back().constData(), int(payloads.back().size()), 2000));
    }
    for (int i = 0; i < Echoes; ++i) {
        // Needed before Outcome, which for an echo still under way returns 0 with IpPending.
        batch.WaitFor(tickets[size_t(i)]);
        EchoReply reply;
        const auto family = withIpv6 && i % 2 ? EchoTarget::Family::IPv6 : EchoTarget::Family::IPv4;
        expectLoopbackEcho(batch.Outcome(tickets[size_t(i)], reply), reply, payloads[size_t(i)],
                           family);
        // Stops at the first bad echo and names it; otherwise one fault could be reported
        // thousands of times.
        if (HasFailure())
            FAIL() << "echo " << i;
    }
}

// A reply that came at once is measured to its arrival however late the program reads
// it, also from a batch's fresh sockets, before the system may have begun stamping packets
// as they arrive: read after the echo's time-out, it is still a reply, not a time-out.
TEST(EchoBatch, AReplyReadAfterItsTimeOutIsMeasuredToItsArrival)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    for (int round = 0; round < 5; ++round) {
        // Held by pointer so that the batch, and its sockets with it, can be destroyed before the
        // pause that ends the round; a plain local would live until after it.
        auto batch = std::make_unique<EchoBatch>();
        const EchoBatch::Ticket ticket = batch->Send(EchoTarget::V4(Loopback), Payload.constData(),
                                                     int(Payload.size()), TimeoutMs);
        ::poll(nullptr, 0, TimeoutMs + 50); // the program is busy elsewhere meanwhile
        // Comes at about 250 ms, past the 200 ms deadline, and is the first explicit read since
        // the send.
        batch->ReadReplies();
        EchoReply reply;
        expectLoopbackEcho(batch->Outcome(ticket, reply), reply, Payload);
        // Tighter than the helper's bound of 10000: a time measured to the read would be about 250
        // ms and fail here.
        EXPECT_LT(reply.RoundTripTime, quint32(TimeoutMs));
        if (HasFailure())
            FAIL() << "round " << round;
        batch.reset();
        // Its sockets closed, the system may switch stamping off again, as between runs.
        ::poll(nullptr, 0, 50);
    }
}

// Replies from an echoer in a namespace that answers late or twice; the batch reads
// its socket only long after they came.
struct LateCase
{
    const char *name;
    // How long the echoer holds its reply. It must stay below the 450 ms pause in the test, so
    // that even the late reply is already waiting when the batch reads.
    int delayMs;
    int copies;
    int returned;
};

void PrintTo(const LateCase &test, std::ostream *out)
{
    *out << test.name;
}

class EchoBatchReadLate : public testing::TestWithParam<LateCase>
{
};

TEST_P(EchoBatchReadLate, JudgesEachReplyByWhenItArrived)
{
    const LateCase &test = GetParam();
    IsolatedNetwork network;
    // Silences the host's own answer, which would otherwise arrive at once and hide the echoer's
    // delay.
    network.ignoreEchoes = true;
    network.echoerDelayMs = test.delayMs;
    network.echoerCopies = test.copies;
    const IsolatedRun run = RunIsolated(network, [] {
        EchoBatch batch;
        const EchoBatch::Ticket first = batch.Send(EchoTarget::V4(Loopback), Payload.constData(),
                                                   int(Payload.size()), TimeoutMs);
        ::poll(nullptr, 0, 450); // the program is busy elsewhere meanwhile
        ChildEcho echo;
        batch.WaitFor(first);
        echo.returned = batch.Outcome(first, echo.reply);
        // A second read finds only the copies, which change nothing.
        batch.ReadReplies();
        EchoReply again;
        // Here hasResult carries the verdict of this comparison out of the namespace: asking again
        // after the extra read must give the same return value and the same round-trip time.
        echo.hasResult = batch.Outcome(first, again) == echo.returned
                         && again.RoundTripTime == echo.reply.RoundTripTime;
        return echo;
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.echo) << run.failure.toStdString();
    const EchoReply &reply = run.echo->reply;
    EXPECT_TRUE(run.echo->hasResult) << "a copy changed the outcome";
    ASSERT_EQ(run.echo->returned, test.returned);
    // The reply sent after 300 ms was there to be read at 450 ms, yet it came after the 200 ms
    // deadline and so counts as a time-out.
    if (test.returned == 0) {
        EXPECT_EQ(reply.Status, IpReqTimedOut);
        EXPECT_EQ(reply.RoundTripTime, NoReplyRoundTripTime);
        EXPECT_EQ(reply.RoundTripUs, 0u);
        return;
    }
    EXPECT_EQ(reply.Status, 0u);
    // Measured to the reply's arrival, not to the read 450 ms after the send.
    EXPECT_GE(reply.RoundTripTime, quint32(test.delayMs) - 1);
    // For a delay of 40 ms the two bounds admit 39 to 199 ms.
    EXPECT_LT(reply.RoundTripTime, quint32(TimeoutMs));
    EXPECT_EQ(reply.RoundTripTime, reply.RoundTripUs / 1000);
    EXPECT_EQ(QByteArray(reply.EchoData, reply.DataSize), Payload);
}

INSTANTIATE_TEST_SUITE_P(Echoer, EchoBatchReadLate,
                         testing::Values(LateCase{"ReplyInTimeReadLate", 40, 1, 1},
                                         LateCase{"DuplicateReplyCountsOnce", 40, 3, 1},
                                         LateCase{"ReplyAfterTheTimeOut", 300, 1, 0}),
                         [](const testing::TestParamInfo<LateCase> &info) {
                             return info.param.name;
                         });

namespace {

// The batch's own clock, moved by the test.
EchoBatch::Clock::time_point fakeNow{std::chrono::hours(1)};

// Handed to EchoBatch as its time source. As it returns the variable's current value, each
// assignment to fakeNow moves the batch's time at once.
EchoBatch::Clock::time_point readFakeClock()
{
    return fakeNow;
}

} // namespace

// Echoes to a host that ignores them time out each at its own deadline on the batch's
// clock, not before, with no sleep: the clock is the test's.
TEST(EchoBatchTimeOuts, EachEchoTimesOutAtItsOwnDeadlineOnTheBatchsClock)
{
    const IsolatedAnswer run = RunInNamespace({.ignoreEchoes = true}, [] {
        using std::chrono::milliseconds;
        QStringList lines;
        // Every time below is set relative to this point, so the test does not depend on where
        // fakeNow stood before.
        const auto start = fakeNow;
        EchoBatch batch(&readFakeClock);
        const auto send = [&](int timeoutMs) {
            return batch.Send(EchoTarget::V4(Loopback), Payload.constData(), int(Payload.size()),
                              timeoutMs);
        };
        // Both echoes have the same 1000 ms time-out; the second merely starts 500 ms later, so
        // their deadlines are 1000 and 1500 ms after the start.
        const EchoBatch::Ticket shortEcho = send(1000);
        fakeNow += milliseconds(500);
        const EchoBatch::Ticket longEcho = send(1000);
        // Writes one echo as "settled returned status": an echo under way gives 0, 0 and
        // IpPending, a timed-out one 1, 0 and IpReqTimedOut. Settle does not wait for the
        // deadline, so the clock can be moved between calls.
        const auto state = [&](EchoBatch::Ticket ticket) {
            EchoReply reply;
            const bool settled = batch.Settle(ticket);
            const int returned = batch.Outcome(ticket, reply);
            return QStringLiteral("%1 %2 %3").arg(settled).arg(returned).arg(reply.Status);
        };
        lines << QString::number(
            std::chrono::duration_cast<milliseconds>(batch.Deadline(longEcho) - start).count());
        fakeNow = start + milliseconds(999);
        lines << state(shortEcho) << state(longEcho);
        // Exactly on the first deadline: it counts as reached, so the first echo ends here while
        // the second stays pending.
        fakeNow = start + milliseconds(1000);
        lines << state(shortEcho) << state(longEcho);
        fakeNow = start + milliseconds(1500);
        lines << state(longEcho);
        return lines.join(u'\n').toStdString();
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.answer) << run.failure.toStdString();
    const QString pending = QStringLiteral("0 0 %1").arg(IpPending);
    const QString timedOut = QStringLiteral("1 0 %1").arg(IpReqTimedOut);
    const QString general = QStringLiteral("1 0 %1").arg(IpGeneralFailure);
    const QStringList lines = QString::fromStdString(*run.answer).split(u'\n');
    // Without a usable socket an echo settles at once as a general failure, which says nothing
    // about deadlines, so the test is skipped.
    if (lines.contains(general))
        GTEST_SKIP() << "no ICMP socket is allowed here";
    // In order: the second deadline, both echoes at 999 ms, both at 1000 ms, then the second alone
    // at 1500 ms.
    EXPECT_EQ(lines, QStringList({"1500", pending, pending, timedOut, pending, timedOut}));
}

// ExpireBefore ends the echoes whose deadline had passed at the time given, and only
// those; TakeSettled hands over each echo once, in the order they were settled, whether
// refused at once or timed out.
TEST(EchoBatchTimeOuts, ExpireBeforeEndsOnlyThePastDeadlinesAndEachIsHandedOverOnce)
{
    const IsolatedAnswer run = RunInNamespace({.ignoreEchoes = true}, [] {
        using std::chrono::milliseconds;
        const auto start = fakeNow;
        EchoBatch batch(&readFakeClock);
        const auto send = [&](quint32 address) {
            return batch.Send(EchoTarget::V4(address), Payload.constData(), int(Payload.size()),
                              200);
        };
        QStringList lines;
        // Adds one line with the tickets handed over by this call, joined by commas; an empty line
        // means that nothing was newly settled.
        const auto taken = [&] {
            QStringList tickets;
            for (const EchoBatch::Ticket ticket : batch.TakeSettled())
                tickets << QString::number(ticket);
            lines << tickets.join(u',');
        };
        send(Loopback); // 0: deadline 200
        send(0);        // 1: refused at once
        fakeNow = start + milliseconds(100);
        send(Loopback); // 2: deadline 300
        taken();
        // The time passed in decides, not the batch's clock, which stays at 100 ms from here on.
        // At 199 ms the first deadline of 200 is still ahead, so nothing ends.
        batch.ExpireBefore(start + milliseconds(199));
        taken();
        batch.ExpireBefore(start + milliseconds(250));
        taken();
        // Equal to the deadline of ticket 2, which is enough to end it.
        batch.ExpireBefore(start + milliseconds(300));
        taken();
        taken();
        EchoReply reply;
        // Being handed over does not discard an echo: its outcome can still be asked for by
        // ticket.
        const int returned = batch.Outcome(2, reply);
        lines << QString::number(returned) + u' ' + QString::number(reply.Status);
        return lines.join(u'\n').toStdString();
    });
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.answer) << run.failure.toStdString();
    // The split keeps empty parts, which matters because two of the expected lines are empty.
    const QStringList lines = QString::fromStdString(*run.answer).split(u'\n');
    // The refused echo comes first, then nothing at 199 ms, ticket 0 at 250, ticket 2 at 300,
    // nothing on the repeated call, and last the outcome of ticket 2.
    EXPECT_EQ(lines,
              QStringList({"1", "", "0", "2", "", QStringLiteral("0 %1").arg(IpReqTimedOut)}));
}
