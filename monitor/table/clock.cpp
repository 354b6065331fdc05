/*
 * Supplies the real wall and steady clocks through one shared instance.
 */
#include "table/clock.h"

#include <chrono>

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 monotonicMs() const override
    {
        using namespace std::chrono;
        // The cast drops the fraction: 1999 µs reads as 1 ms.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
