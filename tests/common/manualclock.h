#pragma once

#include "table/clock.h"

// A clock the test sets and steps: wall time and the monotonic clock move only when told,
// and the wall clock can be stepped back without the monotonic one following.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC))
        : m_now(std::move(start))
    {}

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }

    // Time passes: both clocks move on.
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonic += ms;
    }
    // The wall clock is set (by the user or NTP); the monotonic clock does not notice.
    void setWallTime(const QDateTime &time) { m_now = time; }

private:
    QDateTime m_now;
    qint64 m_monotonic = 1'000'000;
};
