// A row's echoes when a task run sends it several: what its ping cells show.

#include "engine/moduleping.h"
#include "engine/monitorengine.h"
#include "engine/pingstats.h"
#include "table/celltexts.h"
#include "table/numerictext.h"

// PingTime shows the median of the answered echoes, its tooltip the run's figures; the
// run counts as one failed ping when no echo came back. PingState's mean is that of every
// answered echo, its loss the share of echoes lost, both since the list was loaded.
void MonitorEngine::recordEchoes(int position, const EchoRun &run)
{
    const EchoFigures figures = FiguresOf(run);
    PingStatistics *stats = table.Stats(position);
    if (figures.received == 0) {
        table.SetCellText(position, Column::PingTime, EchoStatusText(run.reply.Status));
        table.MarkFailed(position, Column::PingErr);
        if (stats)
            AddToInt16(stats->iPingFail);
        AddToInt16(table.iPingErrCount);
        CheckPingState(position);
    } else {
        table.SetCellText(position, Column::PingTime,
                          QString::number(*figures.medianUs / 1000) + QStringLiteral(" ms"));
        table.ClearFailed(position, Column::PingErr);
    }
    table.SetCellToolTip(position, Column::PingTime, EchoFiguresText(figures));
    stats = table.Stats(position);
    if (!stats)
        return;
    stats->echoesSent += figures.sent;
    stats->echoesLost += figures.sent - figures.received;
    for (const qint64 us : run.roundTripsUs)
        stats->answeredUs += us;
    const qint64 answered = stats->echoesSent - stats->echoesLost;
    if (answered > 0) {
        if (const auto mean = RoundToInt16(double(stats->answeredUs) / double(answered) / 1000.0))
            stats->iPingAvg = *mean;
    }
    const auto loss = EchoLossPercent(stats->echoesLost, stats->echoesSent);
    if (!loss)
        return;
    const QString state = StoredCellText(CellText::PingSummary, QString::number(stats->iPingAvg),
                                         ShortestDecimal(*loss));
    table.SetCellText(position, Column::PingState, state);
    table.SetCellToolTip(
        position, Column::PingState,
        state + QStringLiteral("(%1/%2)").arg(stats->echoesLost).arg(stats->echoesSent));
}
