/*
 * Gives echo outcomes fixed numbers and pairs each number with its display text. The whole header
 * is compile-time data, and being inline it is shared by every source file that includes it. The
 * numbers have gaps, so a text has to be found by comparing the status field, not by using the
 * status as an index. A number without an entry has the separate fallback text at the end.
 */
#pragma once

#include <QtGlobal>
#include <array>

// IP status codes of an echo (the Windows IP status numbering, which the monitor shows)
// and the text shown for each. 200 is the monitor's own code for a ping time-out.
inline constexpr quint32 IpSuccess = 0;
// Distinct from IpReqTimedOut: the two codes have different texts.
inline constexpr quint32 PingTimeout = 200;
inline constexpr quint32 IpBufTooSmall = 11001;
inline constexpr quint32 IpDestNetUnreachable = 11002;
inline constexpr quint32 IpDestHostUnreachable = 11003;
inline constexpr quint32 IpDestProtUnreachable = 11004;
inline constexpr quint32 IpDestPortUnreachable = 11005;
inline constexpr quint32 IpNoResources = 11006;
inline constexpr quint32 IpBadOption = 11007;
inline constexpr quint32 IpHwError = 11008;
inline constexpr quint32 IpPacketTooBig = 11009;
inline constexpr quint32 IpReqTimedOut = 11010;
inline constexpr quint32 IpBadReq = 11011;
inline constexpr quint32 IpBadRoute = 11012;
inline constexpr quint32 IpTtlExpiredTransit = 11013;
inline constexpr quint32 IpTtlExpiredReassem = 11014;
inline constexpr quint32 IpParamProblem = 11015;
inline constexpr quint32 IpSourceQuench = 11016;
inline constexpr quint32 IpOptionTooBig = 11017;
// The task cycle also sets this itself when an address yields no echo, together with a round-trip
// time that stands for no reply.
inline constexpr quint32 IpBadDestination = 11018;
inline constexpr quint32 IpAddrDeleted = 11019;
inline constexpr quint32 IpSpecMtuChange = 11020;
inline constexpr quint32 IpMtuChange = 11021;
inline constexpr quint32 IpUnload = 11022;
inline constexpr quint32 IpAddrAdded = 11023;
inline constexpr quint32 IpGeneralFailure = 11050;
inline constexpr quint32 IpPending = 11255;

struct EchoStatusName
{
    // Holds the numeric code that a lookup compares; text points to a string literal, so it stays
    // valid for the whole run and needs no freeing.
    quint32 status;
    const char *text;
};

// The size is written out, so a new code needs both an entry and a larger count. Too many entries
// fail to compile, but too few compile and leave trailing entries with status 0 and a null text.
inline constexpr std::array<EchoStatusName, 27> EchoStatusNames{{
    {IpSuccess, "ip success"},
    {PingTimeout, "ping timeout"},
    {IpBufTooSmall, "ip buf too_small"},
    {IpDestNetUnreachable, "ip dest net unreachable"},
    {IpDestHostUnreachable, "ip dest host unreachable"},
    {IpDestProtUnreachable, "ip dest prot unreachable"},
    {IpDestPortUnreachable, "ip dest port unreachable"},
    {IpNoResources, "ip no resources"},
    {IpBadOption, "ip bad option"},
    {IpHwError, "ip hw_error"},
    {IpPacketTooBig, "ip packet too_big"},
    {IpReqTimedOut, "ip req timed out"},
    {IpBadReq, "ip bad req"},
    {IpBadRoute, "ip bad route"},
    {IpTtlExpiredTransit, "ip ttl expired transit"},
    {IpTtlExpiredReassem, "ip ttl expired reassem"},
    {IpParamProblem, "ip param_problem"},
    {IpSourceQuench, "ip source quench"},
    {IpOptionTooBig, "ip option too_big"},
    {IpBadDestination, "ip bad destination"},
    {IpAddrDeleted, "ip addr deleted"},
    {IpSpecMtuChange, "ip spec mtu change"},
    {IpMtuChange, "ip mtu_change"},
    {IpUnload, "ip unload"},
    {IpAddrAdded, "ip addr added"},
    {IpGeneralFailure, "ip general failure"},
    {IpPending, "ip pending"},
}};

// Shown for a status that has no name (two blanks after "unknown").
inline constexpr char UnknownEchoStatusText[] = "unknown  msg returned";
