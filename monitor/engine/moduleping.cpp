#include "engine/moduleping.h"

#include "platform/hostlookup.h"
#include "table/numerictext.h"

#include <QHostAddress>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <net/if.h>

namespace {

bool containsLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// The lowest 8 bits of a part's value rounded to an integer, negative values in two's
// complement.
quint32 lowByte(double value)
{
    double rest = std::fmod(std::nearbyint(value), 256.0);
    if (rest < 0)
        rest += 256.0;
    return quint32(rest);
}

// An IPv6 literal, or nullopt. An IPv4-mapped address is echoed over IPv4.
std::optional<EchoTarget> readIPv6(const QString &text)
{
    QString literal = text.trimmed();
    if (literal.startsWith(u'[') && literal.endsWith(u']'))
        literal = literal.mid(1, literal.size() - 2);
    if (!literal.contains(u':'))
        return std::nullopt;
    const QHostAddress address(literal);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    if (mapped)
        return EchoTarget::V4(qToBigEndian(ipv4));
    EchoTarget target;
    target.family = EchoTarget::Family::IPv6;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(target.ipv6.data(), bytes.c, target.ipv6.size());
    const QString zone = address.scopeId();
    if (!zone.isEmpty()) {
        bool numeric = false;
        const uint index = zone.toUInt(&numeric);
        target.scopeId = numeric ? index : ::if_nametoindex(zone.toLocal8Bit().constData());
    }
    return target;
}

} // namespace

AddressResult IPToAddress(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() > 4)
        return {0, AddressError::Index};
    if (parts.size() < 4)
        return {0, AddressError::None};

    // The first number is the lowest byte of the value, so the value's little-endian image
    // is the address in network byte order.
    quint32 value = 0;
    for (int i = 3; i >= 0; --i) {
        const std::optional<double> number = StrictNumber(parts[i]);
        if (!number)
            return {0, AddressError::Type};
        value = value << 8 | lowByte(*number);
    }
    return {qint32(value), AddressError::None};
}

EchoAddress ReadEchoAddress(const QString &text)
{
    EchoAddress address;
    if (const std::optional<EchoTarget> ipv6 = readIPv6(text)) {
        address.kind = EchoAddress::Kind::Target;
        address.target = *ipv6;
        return address;
    }
    if (containsLetter(text)) {
        address.kind = EchoAddress::Kind::HostName;
        return address;
    }
    const AddressResult converted = IPToAddress(text);
    if (converted.error != AddressError::None)
        return address;
    address.kind = EchoAddress::Kind::Target;
    address.target = EchoTarget::V4(qToLittleEndian(quint32(converted.value)));
    return address;
}

QString EchoStatusText(qint64 status)
{
    for (const EchoStatusName &entry : EchoStatusNames) {
        if (entry.status == status)
            return QString::fromLatin1(entry.text);
    }
    return QString::fromLatin1(UnknownEchoStatusText);
}

QString EchoReplyAddressText(const EchoReply &reply)
{
    if (reply.Address6Valid) {
        QHostAddress address(reply.Address6);
        if (reply.ScopeId6 != 0) {
            char name[IF_NAMESIZE] = {};
            address.setScopeId(::if_indextoname(reply.ScopeId6, name)
                                   ? QString::fromLocal8Bit(name)
                                   : QString::number(reply.ScopeId6));
        }
        return address.toString();
    }
    if (reply.Address == 0)
        return {};
    return QHostAddress(qFromBigEndian(reply.Address)).toString();
}

std::optional<qint32> PingResult(int replies, const EchoReply &reply)
{
    const qint64 result = replies != 0 ? qint64(reply.RoundTripTime) : -qint64(reply.Status);
    if (result < std::numeric_limits<qint32>::min() || result > std::numeric_limits<qint32>::max())
        return std::nullopt; // does not fit the result: a failure for the caller
    return qint32(result);
}

qint32 SetBadDestination(EchoReply &reply)
{
    reply = EchoReply{};
    reply.Status = IpBadDestination;
    reply.RoundTripTime = NoReplyRoundTripTime;
    return -qint32(IpBadDestination);
}

// A host name is pinged at its first IPv4 address, else its first IPv6 address, and a
// name that does not resolve in time is a bad destination. A dotted text with fewer
// than four parts converts to 0, which the echo never sends and reports as a bad
// destination too.
std::optional<qint32> PingHost(const QString &address, EchoReply &reply)
{
    const EchoAddress destination = ReadEchoAddress(address);
    EchoTarget target = destination.target;
    switch (destination.kind) {
    case EchoAddress::Kind::Unconvertible:
        return std::nullopt;
    case EchoAddress::Kind::HostName:
        if (const std::optional<EchoTarget> resolved = HostLookup(address).Wait(LookupTimeoutMs))
            target = *resolved;
        else
            return SetBadDestination(reply);
        break;
    case EchoAddress::Kind::Target:
        break;
    }

    const int replies = IcmpSendEcho(target, EchoPayload, EchoPayloadSize, reply, EchoTimeoutMs);
    return PingResult(replies, reply);
}
