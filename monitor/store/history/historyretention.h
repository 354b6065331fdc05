#pragma once

#include <QtGlobal>

// How long the history file keeps each kind of record. Read from the settings file's
// [HISTORY] section; a missing or unreadable value keeps the default.
struct HistoryRetention
{
    int rawHours = 48;   // every result
    int hourlyDays = 35; // hourly buckets: count, failures, min, median, max
    int dailyDays = 400; // daily buckets
    qint64 rawSeconds() const { return qint64(rawHours) * 3600; }
    qint64 hourlySeconds() const { return qint64(hourlyDays) * 86400; }
    qint64 dailySeconds() const { return qint64(dailyDays) * 86400; }
};

HistoryRetention ReadHistoryRetention();
