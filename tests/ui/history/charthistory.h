#pragma once

#include "historyfiles.h"

#include <QDateTime>
#include <QString>

// A server's history as a user who has monitored it for a while would have it: results
// every 10 s over the last hour, with a refusing spell of two minutes half an hour ago
// and a lost echo now and then; before that, results every minute from ten to three days
// ago (rolled into hourly buckets by now) with two minutes of time-outs five days ago;
// and nothing between three days and an hour ago.
struct ChartHistory
{
    static constexpr qint64 RecentStep = 10, OldStep = 60, Outage = 120;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    qint64 recentFrom = now - 3600, recentOutage = now - 1800;
    qint64 oldFrom = now - 10 * 86400, oldTo = now - 3 * 86400, oldOutage = now - 5 * 86400;

    bool write(const QString &path, const QString &listPath) const
    {
        if (!WriteServerList(listPath, {1}))
            return false;
        HistoryBatch batch;
        const auto add = [&](qint64 from, qint64 to, qint64 step, qint64 outage,
                             SocketOutcome failure) {
            for (qint64 t = from, k = 0; t < to; t += step, ++k) {
                const bool down = t >= outage && t < outage + Outage;
                const bool lost = !down && k % 97 == 7;
                batch.push_back(Result(1, t, down ? failure : SocketOutcome::Ok,
                                       down ? std::nullopt : std::optional<qint64>(4 + k % 5),
                                       lost ? std::nullopt : std::optional<qint64>(1 + k % 3),
                                       11010));
                batch.back().failing = down;
            }
        };
        add(oldFrom, oldTo, OldStep, oldOutage, SocketOutcome::Timeout);
        add(recentFrom, now, RecentStep, recentOutage, SocketOutcome::Error);
        HistoryWriter writer(path, listPath, HistoryRetention{});
        if (!writer.open())
            return false;
        writer.write(batch);
        return true;
    }
};
