/*
 * Sums up a round of echo times as sent and received counts plus minimum, quartiles, median and
 * maximum, and packs them into bytes and back. The packed form is a row of little-endian 32-bit
 * integers: 8 bytes with the counts alone when nothing was received, 28 with all seven figures.
 * Encoder and decoder rely on the same field order.
 */
#include "store/history/echospread.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int CountsSize = 2 * 4, FullSize = 7 * 4;

// The median of sorted[from, to), the mean of the middle two rounded down when even.
qint64 medianOf(const QList<qint64> &sorted, qsizetype from, qsizetype to)
{
    // The range must hold at least one value; an empty one would read before its start.
    const qsizetype n = to - from;
    const qsizetype middle = from + n / 2;
    if (n % 2 == 1)
        return sorted[middle];
    const qint64 sum = sorted[middle - 1] + sorted[middle];
    // Division cuts toward zero, so an odd negative sum is lowered first: -3 gives -2, not -1.
    return sum >= 0 ? sum / 2 : (sum - 1) / 2;
}

qint32 clamped(qint64 value)
{
    // Values outside the 32-bit field are stored as its nearest limit, negative ones as 0.
    return qint32(std::clamp<qint64>(value, 0, std::numeric_limits<qint32>::max()));
}

} // namespace

EchoSpread EchoSpreadOf(int sent, const QList<qint64> &sortedUs)
{
    EchoSpread spread;
    spread.sent = sent;
    spread.received = int(sortedUs.size());
    const qsizetype n = sortedUs.size();
    if (n == 0)
        return spread;
    spread.min = sortedUs.front();
    spread.max = sortedUs.back();
    spread.med = medianOf(sortedUs, 0, n);
    // With an odd count the middle value belongs to neither half: 10, 20, 30, 40, 50 give q1 15,
    // med 30 and q3 45. A single value has empty halves, so it serves as both quartiles.
    const qsizetype half = n / 2;
    spread.q1 = n == 1 ? sortedUs.front() : medianOf(sortedUs, 0, half);
    spread.q3 = n == 1 ? sortedUs.front() : medianOf(sortedUs, n - half, n);
    return spread;
}

QByteArray EncodeEchoSpread(const std::optional<EchoSpread> &spread)
{
    // No spread becomes an empty array, which DecodeEchoSpread turns back into no value.
    if (!spread)
        return {};
    const std::array<qint64, 7> values{spread->sent, spread->received, spread->min, spread->q1,
                                       spread->med,  spread->q3,       spread->max};
    const int count = spread->received > 0 ? 7 : 2;
    QByteArray bytes(count * 4, '\0');
    for (int k = 0; k < count; ++k)
        qToLittleEndian(clamped(values[size_t(k)]), bytes.data() + 4 * k);
    return bytes;
}

std::optional<EchoSpread> DecodeEchoSpread(const QByteArray &bytes)
{
    if (bytes.size() != CountsSize && bytes.size() != FullSize)
        return std::nullopt;
    const auto at = [&](int k) { return qFromLittleEndian<qint32>(bytes.constData() + 4 * k); };
    EchoSpread spread;
    spread.sent = at(0);
    spread.received = at(1);
    // The length must agree with the received count, so 28 bytes with nothing received are
    // refused, as is receiving more than was sent.
    if ((spread.received > 0) != (bytes.size() == FullSize) || spread.received > spread.sent)
        return std::nullopt;
    if (spread.received > 0) {
        spread.min = at(2);
        spread.q1 = at(3);
        spread.med = at(4);
        spread.q3 = at(5);
        spread.max = at(6);
    }
    return spread;
}
