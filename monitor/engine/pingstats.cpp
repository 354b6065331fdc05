#include "engine/pingstats.h"

#include "table/numerictext.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

std::optional<qint16> NextPingAverage(qint16 average, qint64 k, quint32 roundTripTime)
{
    if (k <= 0)
        return std::nullopt;
    // The old mean stands for k - 1 echoes: average 20, k 3 and a 50 ms echo give (40 + 50) / 3 =
    // 30.
    const qint64 total = qint64(average) * (k - 1) + qint64(roundTripTime);
    return RoundToInt16(double(total) / double(k));
}

std::optional<double> PingLossPercent(qint16 failures, int rounds)
{
    if (rounds == 0)
        return std::nullopt;
    const double percent = std::floor(double(failures) / rounds * 100);
    if (!std::isfinite(percent))
        return std::nullopt;
    return percent;
}

QList<qint64> SortedRoundTrips(const EchoRun &run)
{
    QList<qint64> sorted = run.roundTripsUs;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

EchoFigures FiguresOf(const EchoRun &run)
{
    EchoFigures figures;
    figures.sent = run.sent;
    figures.received = int(run.roundTripsUs.size());
    if (run.roundTripsUs.isEmpty())
        return figures;
    const QList<qint64> sorted = SortedRoundTrips(run);
    const qsizetype n = sorted.size();
    figures.minUs = sorted.front();
    figures.maxUs = sorted.back();
    figures.medianUs = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    if (n < 2)
        return figures;
    qint64 differences = 0;
    for (qsizetype i = 1; i < n; ++i)
        differences += std::llabs(run.roundTripsUs[i] - run.roundTripsUs[i - 1]);
    figures.jitterUs = differences / (n - 1);
    return figures;
}

namespace {

QString millisecondsText(qint64 us)
{
    return QString::number(double(us) / 1000.0, 'f', 3) + QStringLiteral(" ms");
}

} // namespace

QString EchoFiguresText(const EchoFigures &figures)
{
    // Written with QCoreApplication::translate itself: lupdate does not see through a
    // local helper, and a text it does not see stays untranslated.
    QString text = QCoreApplication::translate("EchoFigures", "回应 %1/%2")
                       .arg(figures.received)
                       .arg(figures.sent);
    const auto add = [&text](const char *name, const std::optional<qint64> &us) {
        if (us)
            text += QCoreApplication::translate("EchoFigures", name).arg(millisecondsText(*us));
    };
    add(QT_TRANSLATE_NOOP("EchoFigures", "  最小 %1"), figures.minUs);
    add(QT_TRANSLATE_NOOP("EchoFigures", "  中位 %1"), figures.medianUs);
    add(QT_TRANSLATE_NOOP("EchoFigures", "  最大 %1"), figures.maxUs);
    add(QT_TRANSLATE_NOOP("EchoFigures", "  抖动 %1"), figures.jitterUs);
    return text;
}

std::optional<double> EchoLossPercent(qint64 lost, qint64 sent)
{
    if (sent <= 0)
        return std::nullopt;
    return std::floor(double(lost) / double(sent) * 100);
}
