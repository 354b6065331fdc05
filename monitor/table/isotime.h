#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

// The one place where times are read from and written as text, and cut to hours and days.
namespace IsoTime {

enum class Precision { Seconds, Milliseconds };

// "2026-03-29T08:00:00+02:00": ISO 8601 with the numeric offset of the time's own zone
// ("+00:00" for UTC, never "Z"), so every file and line the program writes reads alike.
QString format(const QDateTime &time, Precision precision = Precision::Seconds);
// The same for a time given in seconds since the epoch, shown in local time.
QString formatLocal(qint64 unixSeconds);

// Reads a time the user typed: a bare date ("2026-03-29", the start of that day in
// `zone`) or a date and time "YYYY-MM-DDTHH:MM[:SS[.fff]]" with an optional offset
// ("Z", "+02:00", "+0200", "+02"). A time without an offset is in `zone`; one that the
// zone skips (the hour a DST change leaves out) is refused. Anything else is nullopt.
std::optional<QDateTime> parse(const QString &text,
                               const QTimeZone &zone = QTimeZone::systemTimeZone());

// Start of the hour or day that holds unixSeconds. The UTC forms cut on whole multiples of
// 3,600 and 86,400 seconds; the local forms follow the zone's offset at that time, so a
// day across a DST change is 23 or 25 hours long.
qint64 floorToHourUtc(qint64 unixSeconds);
qint64 floorToDayUtc(qint64 unixSeconds);
qint64 floorToHourLocal(qint64 unixSeconds, const QTimeZone &zone = QTimeZone::systemTimeZone());
qint64 floorToDayLocal(qint64 unixSeconds, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace IsoTime
