#include "ui/history/historyranges.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

QString PercentText(const std::optional<double> &percent)
{
    return percent ? QString::number(*percent, 'f', 2) + u'%' : QStringLiteral("-");
}

QString PeriodText(const HistoryPeriod &period)
{
    // Shown only: the format is a text of its own, so each language writes dates its way.
    const auto local = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t).toString(
            QCoreApplication::translate("DateFormat", "yyyy-MM-dd HH:mm"));
    };
    return QCoreApplication::translate("History", "%1 至 %2")
        .arg(local(period.from), local(period.to));
}

QString RangeCaption(const HistoryRange &range)
{
    return QCoreApplication::translate("History", range.caption);
}

namespace {

QString durationText(qint64 seconds, bool translated)
{
    struct Unit
    {
        qint64 seconds;
        const char *name;
    };
    static constexpr Unit Units[] = {{86400, QT_TRANSLATE_NOOP("History", "%1天")},
                                     {3600, QT_TRANSLATE_NOOP("History", "%1小时")},
                                     {60, QT_TRANSLATE_NOOP("History", "%1分钟")},
                                     {1, QT_TRANSLATE_NOOP("History", "%1秒")}};
    const auto text = [translated](const char *source) {
        return translated ? QCoreApplication::translate("History", source)
                          : QString::fromUtf8(source);
    };
    seconds = std::max<qint64>(seconds, 0);
    // Rounded to the smaller unit shown, so that 8 min 57 s reads as 9 minutes.
    const qint64 shown = seconds >= 86400 ? 3600 : seconds >= 60 ? 60 : 1;
    seconds = (seconds + shown / 2) / shown * shown;
    for (size_t k = 0; k < std::size(Units); ++k) {
        const qint64 count = seconds / Units[k].seconds;
        if (count == 0 && Units[k].seconds > 1)
            continue;
        const QString first = text(Units[k].name).arg(count);
        const qint64 rest =
            k + 1 < std::size(Units) ? seconds % Units[k].seconds / Units[k + 1].seconds : 0;
        if (rest > 0 && Units[k].seconds > 60)
            return text(QT_TRANSLATE_NOOP("History", "%1%2"))
                .arg(first, text(Units[k + 1].name).arg(rest));
        return first;
    }
    return {};
}

} // namespace

QString DurationText(qint64 seconds)
{
    return durationText(seconds, true);
}

QString StoredDurationText(qint64 seconds)
{
    return durationText(seconds, false);
}

qint64 TypicalInterval(const std::vector<HistoryBucket> &records)
{
    std::vector<qint64> gaps;
    const HistoryBucket *previous = nullptr;
    for (const HistoryBucket &record : records) {
        if (record.span != 0)
            continue;
        // Results stamped with one time (a clock set back) say nothing of the interval.
        if (previous && record.t > previous->t)
            gaps.push_back(record.t - previous->t);
        previous = &record;
    }
    if (gaps.empty())
        return DefaultInterval;
    const auto middle = gaps.begin() + std::ptrdiff_t(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
}

qint64 RunInterval(const HistoryBucket &record, qint64 interval)
{
    const int runs = record.probed() + record.skipped;
    if (record.span == 0 || runs < 2)
        return interval;
    return std::max<qint64>(1, (record.last - record.first) / (runs - 1));
}

HistoryPeriod ResultsPeriod(const HistoryBucket &record, qint64 interval)
{
    return {record.first, record.last + RunInterval(record, interval)};
}

HistoryDataCover DataCover(const std::vector<HistoryBucket> &records, const HistoryPeriod &range)
{
    if (records.empty())
        return {{range.to, range.to}, 0};
    const qint64 interval = TypicalInterval(records);
    const qint64 start = std::max(range.from, ResultsPeriod(records.front(), interval).from);
    HistoryDataCover cover{{start, start}, 0};
    for (const HistoryBucket &record : records) {
        const HistoryPeriod results = ResultsPeriod(record, interval);
        const qint64 from = std::max(cover.period.to, std::max(range.from, results.from));
        const qint64 to = std::min(range.to, results.to);
        cover.seconds += std::max<qint64>(0, to - from);
        cover.period.to = std::max(cover.period.to, to);
    }
    return cover;
}
