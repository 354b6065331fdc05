#pragma once

#include "service/metricsstate.h"

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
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

// promtool's verdict on a rendered text: success, or its complaints.
inline ::testing::AssertionResult PromtoolAccepts(const QString &promtool, const QByteArray &text)
{
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!check.waitForStarted(10000))
        return ::testing::AssertionFailure() << "promtool did not start";
    check.write(text);
    check.closeWriteChannel();
    if (!check.waitForFinished(30000))
        return ::testing::AssertionFailure() << "promtool did not finish";
    if (check.exitCode() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << check.readAllStandardOutput().toStdString()
                                         << check.readAllStandardError().toStdString();
}
