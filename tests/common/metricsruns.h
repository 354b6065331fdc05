#pragma once

#include "service/metricsstate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

// The lines of one metric family's samples in a rendered text.
inline QStringList MetricSamples(const QByteArray &text, const QString &metric)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(text).split(u'\n')) {
        if (line.startsWith(metric + u'{') || line.startsWith(metric + u' '))
            lines << line;
    }
    return lines;
}

// One task run that reports these outcomes to the metrics.
inline void RunOutcomes(MetricsState &state, const std::vector<RowOutcome> &outcomes)
{
    const QDateTime start = QDateTime::currentDateTime();
    state.runStarted(start, int(outcomes.size()));
    for (const RowOutcome &o : outcomes)
        state.rowOutcome(o);
    state.runFinished(start, 0.5, int(outcomes.size()));
}
