#include "engine/moduleping.h"

#include "platform/hostlookup.h"
#include "table/numerictext.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr char EchoPayload[] = "My Request";
constexpr int EchoPayloadSize = 10;
constexpr int EchoTimeoutMs = 200;
// The longest a host name may hold up an echo before it counts as a bad destination.
constexpr int LookupTimeoutMs = 200;

struct StatusText
{
    qint64 status;
    const char *text;
};

constexpr std::array<StatusText, 28> StatusTexts{{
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
}};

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

QString EchoStatusText(qint64 status)
{
    for (const StatusText &entry : StatusTexts) {
        if (entry.status == status)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("unknown  msg returned");
}

// A text with a letter in it is a host name: it is pinged at its first IPv4 address,
// and a name that does not resolve in time is a bad destination. Any other text is a
// dotted address as IPToAddress reads it; one with fewer than four parts converts to
// 0, which the echo never sends and reports as a bad destination too.
std::optional<qint32> PingHost(const QString &address, EchoReply &reply)
{
    quint32 destination = 0;
    if (containsLetter(address)) {
        const std::optional<quint32> resolved = LookupIPv4(address, LookupTimeoutMs);
        if (!resolved) {
            reply = EchoReply{};
            reply.Status = IpBadDestination;
            reply.RoundTripTime = NoReplyRoundTripTime;
            return -qint32(IpBadDestination);
        }
        destination = *resolved;
    } else {
        const AddressResult converted = IPToAddress(address);
        if (converted.error != AddressError::None)
            return std::nullopt;
        destination = qToLittleEndian(quint32(converted.value));
    }

    StartWinsock();
    const int replies =
        IcmpSendEcho(destination, EchoPayload, EchoPayloadSize, reply, EchoTimeoutMs);
    StopWinsock();

    const qint64 result = replies != 0 ? qint64(reply.RoundTripTime) : -qint64(reply.Status);
    if (result < std::numeric_limits<qint32>::min() || result > std::numeric_limits<qint32>::max())
        return std::nullopt; // does not fit the result: a failure for the caller
    return qint32(result);
}

bool StartWinsock()
{
    return true;
}

bool StopWinsock()
{
    return true;
}
