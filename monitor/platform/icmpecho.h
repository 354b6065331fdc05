#pragma once

#include <QtGlobal>

// The echo reply record: the platform's echo reply followed by a 250-byte data area.
struct EchoReply
{
    quint32 Address = 0; // network byte order
    quint32 Status = 0;  // IP status, 0 = success
    quint32 RoundTripTime = 0;
    quint16 DataSize = 0;
    quint16 Reserved = 0;
    quint32 Data = 0;
    quint8 Ttl = 0;
    quint8 Tos = 0;
    quint8 Flags = 0;
    quint8 OptionsSize = 0;
    quint32 OptionsData = 0;
    char EchoData[250] = {};
};

// RoundTripTime written when no reply came; above the 10000 ms that marks a failed echo.
inline constexpr quint32 NoReplyRoundTripTime = 0xFFFFFFFFu;

// IP status codes used without a reply.
inline constexpr quint32 IpReqTimedOut = 11010;
inline constexpr quint32 IpBadDestination = 11018;
inline constexpr quint32 IpGeneralFailure = 11050;

// Sends one ICMP echo and fills the record; returns the number of replies (0 or 1).
// address is an IPv4 address in network byte order (0 is never sent).
int IcmpSendEcho(quint32 address, const char *payload, int payloadSize, EchoReply &reply,
                 int timeoutMs);

// True when the system refuses this process both ICMP socket kinds for want of permission:
// the datagram kind because the process's groups lie outside net.ipv4.ping_group_range,
// the raw kind because it lacks CAP_NET_RAW. Other causes (no descriptors left) are not
// counted, as another attempt may well succeed.
bool IcmpSocketsRefused();
