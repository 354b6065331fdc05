#pragma once

#include "platform/echostatus.h"

#include <QtGlobal>
#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

// The echo reply record: the platform's echo reply followed by a 250-byte data area,
// then where an IPv6 reply came from (the IPv4 Address field has no room for it).
struct EchoReply
{
    quint32 Address = 0; // network byte order
    quint32 Status = 0;  // IP status, 0 = success
    quint32 RoundTripTime = 0;
    quint16 DataSize = 0;
    quint16 Reserved = 0;
    quint32 Data = 0;
    quint8 Ttl = 0; // the hop limit for IPv6
    quint8 Tos = 0; // the traffic class for IPv6
    quint8 Flags = 0;
    quint8 OptionsSize = 0;
    quint32 OptionsData = 0;
    char EchoData[250] = {};
    // Filled for an echo over IPv6 only: the replying (or reporting) address and its
    // zone; Address6Valid says whether they hold an address.
    quint8 Address6[16] = {};
    quint32 ScopeId6 = 0;
    bool Address6Valid = false;
    // The round trip of an answered echo in microseconds (RoundTripTime is it in whole
    // milliseconds, rounded down); 0 when no reply came.
    quint32 RoundTripUs = 0;
};

// RoundTripTime written when no reply came; above the 10000 ms that marks a failed echo.
inline constexpr quint32 NoReplyRoundTripTime = 0xFFFFFFFFu;

// Where an echo goes: an IPv4 address, or an IPv6 address with its zone (interface
// index, 0 for none).
struct EchoTarget
{
    enum class Family { IPv4, IPv6 };
    Family family = Family::IPv4;
    quint32 ipv4 = 0; // network byte order
    std::array<quint8, 16> ipv6{};
    quint32 scopeId = 0;

    static EchoTarget V4(quint32 address)
    {
        EchoTarget target;
        target.ipv4 = address;
        return target;
    }
};

// The Internet checksum (RFC 1071) of an ICMP message, in host byte order.
quint16 InternetChecksum(const unsigned char *data, size_t size);

// Sends one ICMP echo and fills the record; returns the number of replies (0 or 1).
// An IPv4 address of 0 and the IPv6 unspecified address are never sent.
int IcmpSendEcho(quint32 address, const char *payload, int payloadSize, EchoReply &reply,
                 int timeoutMs);
int IcmpSendEcho(const EchoTarget &target, const char *payload, int payloadSize, EchoReply &reply,
                 int timeoutMs);

// Many echoes in flight at once: every echo goes out at once when sent, over one socket
// per address family, and keeps its own time-out counted from its own send. Replies
// are matched to their echo by identifier and sequence; late, duplicate and foreign
// replies are dropped. The round-trip time runs from the send to the moment the kernel
// received the reply, however late the batch reads it.
class EchoBatch final
{
public:
    using Ticket = size_t;
    using Clock = std::chrono::steady_clock;
    // Where the batch reads the time its time-outs run on; tests give a clock of their
    // own to pass a time-out without sleeping through it.
    using Now = Clock::time_point (*)();

    explicit EchoBatch(Now now = &Clock::now);
    ~EchoBatch();
    EchoBatch(const EchoBatch &) = delete;
    EchoBatch &operator=(const EchoBatch &) = delete;

    // Sends one echo now. A request refused before sending (payload, address, no socket,
    // a failed send) is settled at once with its status.
    Ticket Send(const EchoTarget &target, const char *payload, int payloadSize, int timeoutMs);
    // Reads what is queued on the sockets without waiting.
    void ReadReplies();
    // Whether the echo has its outcome: a reply, an error, or its time-out has passed.
    // Reads the sockets first when needed.
    bool Settle(Ticket ticket);
    // The end of the echo's time-out.
    Clock::time_point Deadline(Ticket ticket) const;
    // The outcome of a settled echo: the number of replies (0 or 1) and the record.
    int Outcome(Ticket ticket, EchoReply &reply) const;
    // Settles as timed out every echo whose deadline had passed at `now`; `now` is read
    // before the sockets, so a reply that came in time is never taken for lost.
    void ExpireBefore(Clock::time_point now);
    // The echoes settled since the last call, in the order they were settled.
    std::vector<Ticket> TakeSettled();
    // Blocks until the echo is settled.
    void WaitFor(Ticket ticket);
    // The sockets opened so far, to be watched for replies.
    std::vector<int> Descriptors() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// True when the system refuses this process both ICMP socket kinds for want of permission:
// the datagram kind because the process's groups lie outside net.ipv4.ping_group_range,
// the raw kind because it lacks CAP_NET_RAW. Other causes (no descriptors left) are not
// counted, as another attempt may well succeed.
bool IcmpSocketsRefused();
