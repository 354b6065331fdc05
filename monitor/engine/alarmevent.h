#pragma once

#include "table/runresults.h"

#include <QString>
#include <QtGlobal>

// A notice of the alarm policy: an alarm, a recovery or a reminder of one probe of one
// server, or the monitor's own network going and coming back.
struct AlarmEvent
{
    enum class Kind { Alarm, Recovery, Reminder, LinkDown, LinkBack };
    enum class Probe { Socket, Ping };

    AlarmEvent() = default;
    AlarmEvent(Kind kind, Probe probe, RowOutcome outcome, qint64 downForMs = 0,
               QString reason = {})
        : kind(kind)
        , probe(probe)
        , outcome(std::move(outcome))
        , downForMs(downForMs)
        , reason(std::move(reason))
    {}

    Kind kind = Kind::Alarm;
    Probe probe = Probe::Socket;
    RowOutcome outcome;   // the outcome that raised, recalled or ended the alarm
    qint64 downForMs = 0; // reminders and recoveries: how long the outage has lasted
    QString reason;       // link notices: why the monitor judged its own network down
};
