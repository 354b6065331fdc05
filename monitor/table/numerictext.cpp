/*
 * Reads decimal numbers from text and narrows doubles to integers without leaving the target
 * range. Both readers let numberLength decide what counts as a number and convert only that
 * stretch, so exponents and words such as "inf" never reach the conversion: "1e5" reads as 1
 * leniently and is refused strictly.
 */
#include "table/numerictext.h"

#include <cmath>
#include <limits>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isDigit(QChar c)
{
    // Accepts ASCII digits only, unlike QChar::isDigit, which also takes digits of other scripts.
    return c >= u'0' && c <= u'9';
}

// Length of the decimal number that starts at `from` (sign, digits, fraction); 0 if none.
qsizetype numberLength(QStringView text, qsizetype from)
{
    qsizetype i = from;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == u'.') {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
            ++fraction;
        }
        // One digit on either side of the point is enough: "5." and ".5" have length 2, a lone "."
        // has 0.
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    return digits > 0 ? i - from : 0;
}

} // namespace

double NumericValue(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    const qsizetype length = numberLength(text, start);
    if (length == 0)
        return 0.0;
    bool ok = false;
    const double value = text.mid(start, length).toString().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<double> StrictNumber(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // The number must fill the trimmed text: "12ms" has a number of length 2 in 4 characters and
    // is refused.
    if (trimmed.isEmpty() || numberLength(trimmed, 0) != trimmed.size())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toString().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint16> RoundToInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The range is tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768
    // and is refused.
    const double rounded = std::nearbyint(value); // default rounding mode: halves to even
    if (rounded < std::numeric_limits<qint16>::min()
        || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

std::optional<qint32> RoundToInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<qint32>::min()
        || rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

bool AddToInt16(qint16 &counter, int delta)
{
    // Added in 64 bits: a delta near the int range would overflow an int sum.
    const qint64 sum = qint64(counter) + delta;
    if (sum < std::numeric_limits<qint16>::min() || sum > std::numeric_limits<qint16>::max())
        return false;
    counter = static_cast<qint16>(sum);
    return true;
}

QString ShortestDecimal(double value)
{
    // The bound keeps the cast within qint64 and infinity out of it. Other values get up to 15
    // significant digits, which hides binary noise: 0.1 + 0.2 prints as 0.3.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}
