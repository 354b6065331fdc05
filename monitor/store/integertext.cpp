/*
 * Parses trimmed text as a signed decimal integer, checking each character itself before Qt
 * converts the number.
 */
#include "store/integertext.h"

#include "table/spacetrim.h"

#include <QString>

std::optional<qint64> IntegerFromText(QStringView text)
{
    const QStringView body = TrimSpaces(text);
    const qsizetype digitsFrom = (!body.isEmpty() && (body[0] == u'+' || body[0] == u'-')) ? 1 : 0;
    if (body.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < body.size(); ++i) {
        if (body[i] < u'0' || body[i] > u'9')
            return std::nullopt;
    }
    // Digits that don't fit, such as 9223372036854775808, leave ok false and give nullopt.
    bool ok = false;
    const qint64 value = body.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
