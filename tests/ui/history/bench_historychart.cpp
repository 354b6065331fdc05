// Benchmark of the history window's chart: a server monitored every 10 s for two days,
// and every minute for the month before (rolled into hourly buckets), with a two-minute
// outage every two hours or so and a lost echo now and then. For each range: the time
// the window takes to read and lay out the range, and to paint the chart (as on each
// move of the pointer over it), offscreen at the window's own size.

#include "historyfiles.h"
#include "ui/history/formhistory.h"
#include "ui/history/historychart.h"
#include "ui/history/historyranges.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Results from `from` to `to` every `step` seconds: down for two minutes of every 7919 s.
void addResults(HistoryBatch &batch, qint64 from, qint64 to, qint64 step, SocketOutcome failure)
{
    for (qint64 t = from; t < to; t += step) {
        const bool down = t % 7919 < 120;
        const bool lost = !down && t % 97 == 0;
        batch.push_back(Result(1, t, down ? failure : SocketOutcome::Ok,
                               down ? std::nullopt : std::optional<qint64>(4 + t % 5),
                               lost ? std::nullopt : std::optional<qint64>(1 + t % 3), 11010));
        batch.back().failing = down;
    }
}

bool writeHistory(const QString &path, const QString &listPath, qint64 now)
{
    if (!WriteServerList(listPath, {1}))
        return false;
    HistoryBatch batch;
    addResults(batch, now - 32 * 86400, now - 2 * 86400, 60, SocketOutcome::Timeout);
    addResults(batch, now - 2 * 86400 + 5, now, 10, SocketOutcome::Error);
    HistoryWriter writer(path, listPath, HistoryRetention{});
    if (!writer.open())
        return false;
    writer.write(batch);
    return true;
}

// The median of `count` paints of the chart, in ms: the machine's other work stretches
// some of them, rarely half.
double medianPaint(QWidget *chart, int count)
{
    std::vector<double> ms;
    for (int k = 0; k < count; ++k) {
        QElapsedTimer paint;
        paint.start();
        chart->grab();
        ms.push_back(paint.nsecsElapsed() / 1e6);
    }
    std::nth_element(ms.begin(), ms.begin() + count / 2, ms.end());
    return ms[size_t(count / 2)];
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    if (!writeHistory(path, dir.filePath(QStringLiteral("ServerList.mdb")),
                      QDateTime::currentSecsSinceEpoch())) {
        std::printf("cannot write the history file\n");
        return 1;
    }
    FormHistory form(path, 1, QString());
    form.show();
    constexpr int Paints = 50;
    std::printf("history chart, 48 h of results every 10 s and 30 days of hourly buckets, "
                "%dx%d pixels:\n",
                form.Chart()->width(), form.Chart()->height());
    std::printf("%-8s %10s %16s\n", "range", "show ms", "paint ms (median)");
    for (size_t range = 0; range < HistoryRanges.size(); ++range) {
        QElapsedTimer show;
        show.start();
        form.ShowRange(int(range));
        const double showMs = show.nsecsElapsed() / 1e6;
        form.Chart()->grab(); // the first paint lays out fonts and caches
        std::printf("%-8s %10.1f %16.2f\n", qPrintable(RangeCaption(HistoryRanges[range])), showMs,
                    medianPaint(form.Chart(), Paints));
    }
    return 0;
}
