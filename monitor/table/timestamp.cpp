/*
 * Writes and reads wall-clock stamps whose colons both separate the fields and mark an attempt as
 * pending, so the format and its readers must change together.
 */
#include "table/timestamp.h"

#include "table/numerictext.h"

#include <cmath>

QString FormatStamp(const QTime &time)
{
    // Only the milliseconds are padded: 09:05:03.007 is written "9:5:3.007".
    return QStringLiteral("%1:%2:%3.%4")
        .arg(time.hour())
        .arg(time.minute())
        .arg(time.second())
        .arg(time.msec(), 3, 10, QLatin1Char('0'));
}

QString NowStamp()
{
    return FormatStamp(QTime::currentTime());
}

bool IsPendingStamp(const QString &replyTime)
{
    return replyTime.contains(u':');
}

std::optional<double> TimeDiff(const QString &time1, const QString &time2)
{
    const QStringList parts1 = time1.split(u':');
    const QStringList parts2 = time2.split(u':');
    if (parts1.size() < 3 || parts2.size() < 3)
        return std::nullopt;
    // From "9:59:59.500" to "10:0:0.250" this is 3600 - 3540 - 59.25 = 0.75 s, giving 750.
    const double seconds = (NumericValue(parts2[0]) - NumericValue(parts1[0])) * 3600
                           + (NumericValue(parts2[1]) - NumericValue(parts1[1])) * 60
                           + (NumericValue(parts2[2]) - NumericValue(parts1[2]));
    const double result = std::floor(seconds * 1000);
    if (!std::isfinite(result))
        return std::nullopt;
    return result < 0 ? 100.0 : result;
}

QString LongTimeText(const QTime &time, const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // In a Qt time format, t stands for the time zone; trimming drops the blank it leaves.
    format.remove(u't');
    return locale.toString(time, format.trimmed());
}
