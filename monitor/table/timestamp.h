#pragma once

#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

// Time stamps "H:M:S.mmm" of the local wall clock, as written into ReplyTime.

QString FormatStamp(const QTime &time);
QString NowStamp();

// ReplyTime holds the stamp of a connection attempt from its start until its outcome
// replaces it (the milliseconds the reply took, or a time-out text): a text with a ':'
// says that the attempt is still pending.
bool IsPendingStamp(const QString &replyTime);

// Milliseconds from time1 to time2, floored; any negative result is 100 (no wrap at
// midnight). nullopt when either text has fewer than two ':'.
std::optional<double> TimeDiff(const QString &time1, const QString &time2);

// A time of day in the locale's long time format without the time-zone name, as the
// program shows clock times.
QString LongTimeText(const QTime &time, const QLocale &locale);
