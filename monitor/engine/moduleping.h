#pragma once

#include "platform/icmpecho.h"

#include <QString>
#include <optional>

// The echo every ping sends: payload "My Request", 200 ms time-out.
inline constexpr char EchoPayload[] = "My Request";
inline constexpr int EchoPayloadSize = 10;
inline constexpr int EchoTimeoutMs = 200;
// The longest a host name may hold up an echo before it counts as a bad destination.
inline constexpr int LookupTimeoutMs = 200;

// One ICMP echo to a server's address with payload "My Request" and a 200 ms time-out.
// Fills reply; returns its RoundTripTime when a reply came, else the negated Status;
// nullopt when the address text cannot be converted (nothing is sent then).
std::optional<qint32> PingHost(const QString &address, EchoReply &reply);

// What PingHost returns for an echo's outcome (replies as IcmpSendEcho counts them).
std::optional<qint32> PingResult(int replies, const EchoReply &reply);

// Fills reply as an echo that was never sent to a bad destination (a name that did
// not resolve in time) and returns the result for it.
qint32 SetBadDestination(EchoReply &reply);

// Where an address text is echoed to.
struct EchoAddress
{
    enum class Kind {
        Unconvertible, // a malformed dotted text: nothing is sent
        Target,        // an IPv4 address (0 for fewer than four parts) or an IPv6 address
        HostName,      // looked up first
    };
    Kind kind = Kind::Unconvertible;
    EchoTarget target;
};

// An IPv6 literal (brackets and a zone index such as %eth0 allowed) is echoed over
// ICMPv6; a text with a letter in it is a host name; any other text is a dotted address
// as IPToAddress reads it.
EchoAddress ReadEchoAddress(const QString &text);

// The address that answered (or reported the error), as text: dotted IPv4, or IPv6
// with its zone. Empty when the record holds no address.
QString EchoReplyAddressText(const EchoReply &reply);

// Why a dotted address text could not be converted.
enum class AddressError { None, Index, Type };

struct AddressResult
{
    qint32 value = 0;
    AddressError error = AddressError::None;
};

// Dotted IPv4 text to the address value in network byte order; 0 for fewer than four
// parts; an index error for a fifth part, a type error for an empty or non-numeric part.
AddressResult IPToAddress(const QString &text);

QString EchoStatusText(qint64 status);
