/*
 * Formats percentages with two decimals, or a dash when there is no value, and periods in local
 * time to the minute, dropping the seconds.
 */
#include "ui/history/historyranges.h"

#include <QDateTime>

QString PercentText(const std::optional<double> &percent)
{
    return percent ? QString::number(*percent, 'f', 2) + u'%' : QStringLiteral("-");
}

QString PeriodText(const HistoryPeriod &period)
{
    const auto local = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    return QStringLiteral("%1 至 %2").arg(local(period.from), local(period.to));
}
