#pragma once

#include "platform/icmpecho.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// Running mean of the successful echoes of one row position: k successes so far (this
// one included). nullopt when k is not positive or the mean does not fit 16 bits, in
// which case the old mean stays.
std::optional<qint16> NextPingAverage(qint16 average, qint64 k, quint32 roundTripTime);

// Whole percent of failed echoes among the task runs, floored; nullopt for no runs.
std::optional<double> PingLossPercent(qint16 failures, int rounds);

// The echoes one task run sent one server.
struct EchoRun
{
    int asked = 1; // echoes the run was set to send
    int sent = 0;  // echoes counted: sent, or refused before sending (a bad destination)
    // Round trips of the answered echoes in microseconds, in the order they were sent.
    QList<qint64> roundTripsUs;
    // The echo the row shows: the last answered one, else the last one.
    EchoReply reply;
};

// What a run's echoes of one server give, in microseconds. min, median and max need one
// answered echo, jitter two.
struct EchoFigures
{
    int sent = 0;
    int received = 0;
    std::optional<qint64> minUs, medianUs, maxUs;
    // Mean absolute difference of consecutive round trips (answered echoes, send order).
    std::optional<qint64> jitterUs;
};

// The median of an even count is the mean of the middle two, rounded down.
EchoFigures FiguresOf(const EchoRun &run);

// The answered echoes' round trips in ascending order.
QList<qint64> SortedRoundTrips(const EchoRun &run);

// The figures on one line, in milliseconds with three decimals: "回应 4/5  最小 0.012 ms
// 中位 ... 最大 ... 抖动 ...", only those there are.
QString EchoFiguresText(const EchoFigures &figures);

// Whole percent of the echoes lost among those sent, floored; nullopt when none was sent.
std::optional<double> EchoLossPercent(qint64 lost, qint64 sent);
