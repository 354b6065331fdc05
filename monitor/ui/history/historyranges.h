#pragma once

#include "store/history/historyreader.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The ranges the history windows offer, shortest first.
struct HistoryRange
{
    const char *caption; // a source text of the "History" context
    qint64 seconds;
};

inline constexpr std::array<HistoryRange, 5> HistoryRanges{{
    {QT_TRANSLATE_NOOP("History", "1小时"), 3600},
    {QT_TRANSLATE_NOOP("History", "24小时"), 86400},
    {QT_TRANSLATE_NOOP("History", "7天"), 7 * 86400},
    {QT_TRANSLATE_NOOP("History", "30天"), 30 * 86400},
    {QT_TRANSLATE_NOOP("History", "1年"), 365 * 86400},
}};

// A range's caption in the program's language.
QString RangeCaption(const HistoryRange &range);

// The interval taken when the records do not show one: the default task interval.
inline constexpr qint64 DefaultInterval = 30;

// "99.5%", or "-" without any probe.
QString PercentText(const std::optional<double> &percent);

// "2026-12-21 08:00 至 2026-12-21 09:00", in local time.
QString PeriodText(const HistoryPeriod &period);

// "45秒", "10分钟", "3小时20分钟", "2天4小时": the two largest units, rounded, in the
// program's language; StoredDurationText is the same in Chinese, for the files written.
QString DurationText(qint64 seconds);
QString StoredDurationText(qint64 seconds);

// The usual time between a server's runs: the median gap between its consecutive single
// results (records in time order), or DefaultInterval when fewer than two are given.
qint64 TypicalInterval(const std::vector<HistoryBucket> &records);

// The time a record stands for: a bucket its span, a single result one interval.
inline qint64 RecordLength(const HistoryBucket &record, qint64 interval)
{
    return record.span > 0 ? record.span : interval;
}

// The time between a record's runs: a bucket's own, from its first result to its last;
// for a single result (or a bucket of one) `interval`.
qint64 RunInterval(const HistoryBucket &record, qint64 interval);

// The time a record's results stand for: from its first to one run interval after its last.
HistoryPeriod ResultsPeriod(const HistoryBucket &record, qint64 interval);

// The time within `range` that records stand for: the period from the first result to an
// interval after the last (empty, from == to, without records) and the seconds of it that
// the results of some record cover. Records in time order.
struct HistoryDataCover
{
    HistoryPeriod period;
    qint64 seconds = 0;
};
HistoryDataCover DataCover(const std::vector<HistoryBucket> &records, const HistoryPeriod &range);
