#pragma once

#include <QtGlobal>
#include <optional>

// Running mean of the successful echoes of one row position: k successes so far (this
// one included). nullopt when k is not positive or the mean does not fit 16 bits, in
// which case the old mean stays.
std::optional<qint16> NextPingAverage(qint16 average, qint64 k, quint32 roundTripTime);

// Whole percent of failed echoes among the task runs, floored; nullopt for no runs.
std::optional<double> PingLossPercent(qint16 failures, int rounds);
