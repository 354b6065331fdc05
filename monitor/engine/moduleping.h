#pragma once

#include "platform/icmpecho.h"

#include <QString>
#include <optional>

// One ICMP echo to a server's address with payload "My Request" and a 200 ms time-out.
// Fills reply; returns its RoundTripTime when a reply came, else the negated Status;
// nullopt when the address text cannot be converted (nothing is sent then).
std::optional<qint32> PingHost(const QString &address, EchoReply &reply);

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

// Nothing to start on this platform: both succeed without messages.
bool StartWinsock();
bool StopWinsock();
