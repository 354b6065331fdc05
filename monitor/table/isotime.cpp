#include "table/isotime.h"

#include <QRegularExpression>

namespace IsoTime {

namespace {

constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;

qint64 floorTo(qint64 t, qint64 span)
{
    const qint64 rest = t % span;
    return rest < 0 ? t - rest - span : t - rest;
}

QString offsetText(int offsetSeconds)
{
    const QChar sign = offsetSeconds < 0 ? u'-' : u'+';
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Offset in seconds of "Z", "+hh", "+hhmm" or "+hh:mm"; nullopt when it is none of them.
std::optional<int> parseOffset(const QString &text)
{
    if (text == u"Z" || text == u"z")
        return 0;
    static const QRegularExpression form(QStringLiteral(R"(^([+-])(\d\d)(?::?(\d\d))?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int hours = m.captured(2).toInt();
    const int minutes = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    const int seconds = (hours * 60 + minutes) * 60;
    return m.captured(1) == u"-" ? -seconds : seconds;
}

} // namespace

QString format(const QDateTime &time, Precision precision)
{
    if (!time.isValid())
        return {};
    const int offset = time.offsetFromUtc();
    const QDateTime wall = time.toOffsetFromUtc(offset);
    const QString pattern = precision == Precision::Milliseconds
                                ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                : QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    return wall.toString(pattern) + offsetText(offset);
}

QString formatLocal(qint64 unixSeconds)
{
    return format(QDateTime::fromSecsSinceEpoch(unixSeconds, QTimeZone::systemTimeZone()));
}

std::optional<QDateTime> parse(const QString &text, const QTimeZone &zone)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d\d)-(\d\d)(?:T(\d\d):(\d\d)(?::(\d\d)(?:\.(\d{1,3}))?)?(Z|z|[+-]\d\d(?::?\d\d)?)?)?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (m.captured(4).isEmpty()) {
        const QDateTime start = date.startOfDay(zone);
        return start.isValid() ? std::optional(start) : std::nullopt;
    }
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QString fraction = m.captured(7).leftJustified(3, u'0');
    const int msec = m.captured(7).isEmpty() ? 0 : fraction.toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime clock(hour, minute, second, msec);
    if (!m.captured(8).isEmpty()) {
        const std::optional<int> offset = parseOffset(m.captured(8));
        if (!offset)
            return std::nullopt;
        const QDateTime time(date, clock, QTimeZone(*offset));
        return time.isValid() ? std::optional(time) : std::nullopt;
    }
    const QDateTime time(date, clock, zone);
    // A wall time the zone skips is moved by Qt to a time that exists; refuse it instead.
    if (!time.isValid() || time.date() != date || time.time() != clock)
        return std::nullopt;
    // A wall time the zone has twice (the hour after clocks go back) is its first pass.
    const int offsetBefore = zone.offsetFromUtc(time.addSecs(-2 * 3600));
    if (offsetBefore > time.offsetFromUtc()) {
        const QDateTime first = time.addSecs(time.offsetFromUtc() - offsetBefore);
        if (first.date() == date && first.time() == clock)
            return first;
    }
    return time;
}

qint64 floorToHourUtc(qint64 unixSeconds)
{
    return floorTo(unixSeconds, Hour);
}

qint64 floorToDayUtc(qint64 unixSeconds)
{
    return floorTo(unixSeconds, Day);
}

qint64 floorToHourLocal(qint64 unixSeconds, const QTimeZone &zone)
{
    // Zones are offset by whole quarter hours, so the local hour starts where the offset
    // lands it: floor the wall time, then step back into UTC with the offset then in force.
    const int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC));
    return floorTo(unixSeconds + offset, Hour) - offset;
}

qint64 floorToDayLocal(qint64 unixSeconds, const QTimeZone &zone)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(unixSeconds, zone);
    return local.date().startOfDay(zone).toSecsSinceEpoch();
}

} // namespace IsoTime
