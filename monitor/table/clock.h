#pragma once

#include <QDateTime>
#include <QtGlobal>

// Where the program reads the time. Production code takes a Clock (the system one unless a
// test hands in its own), so tests step the wall clock, jump it back, cross a DST change or
// let hours pass without waiting for any of it.
class Clock
{
public:
    virtual ~Clock() = default;

    // Wall time, as the user's calendar reads it (UTC-based; convert for display).
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back and does not follow wall-clock steps;
    // only differences between two readings mean anything.
    virtual qint64 monotonicMs() const = 0;

    // The real clocks of this machine.
    static Clock &system();
};
