#pragma once

#include "store/history/historyreader.h"

#include <QString>
#include <array>
#include <optional>

// The ranges the history windows offer, shortest first.
struct HistoryRange
{
    const char16_t *caption;
    qint64 seconds;
};

inline constexpr std::array<HistoryRange, 5> HistoryRanges{{
    {u"1小时", 3600},
    {u"24小时", 86400},
    {u"7天", 7 * 86400},
    {u"30天", 30 * 86400},
    {u"1年", 365 * 86400},
}};

// "99.5%", or "-" without any probe.
QString PercentText(const std::optional<double> &percent);

// "2026-12-21 08:00 至 2026-12-21 09:00", in local time.
QString PeriodText(const HistoryPeriod &period);
