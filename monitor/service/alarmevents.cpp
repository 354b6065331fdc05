/*
 * Turns an alarm event's enumerators, outcome and time into the text that notices carry.
 * WhatFailed has to ask IsLinkNotice before it looks at the probe, because a link notice keeps its
 * text in event.reason and not in the outcome's status texts.
 */
#include "service/alarmevents.h"

#include "table/isotime.h"

const char *AlarmEvents::ProbeName(AlarmEvent::Probe probe)
{
    return probe == AlarmEvent::Probe::Socket ? "socket" : "ping";
}

const char *AlarmEvents::KindName(AlarmEvent::Kind kind)
{
    switch (kind) {
    case AlarmEvent::Kind::Alarm:
        return "alarm";
    case AlarmEvent::Kind::Recovery:
        return "recovery";
    case AlarmEvent::Kind::Reminder:
        return "reminder";
    case AlarmEvent::Kind::LinkDown:
        return "link_down";
    case AlarmEvent::Kind::LinkBack:
        return "link_back";
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler can warn when a new kind is added without a name.
    return "alarm";
}

bool AlarmEvents::IsLinkNotice(const AlarmEvent &event)
{
    return event.kind == AlarmEvent::Kind::LinkDown || event.kind == AlarmEvent::Kind::LinkBack;
}

QString AlarmEvents::WhatFailed(const AlarmEvent &event)
{
    if (IsLinkNotice(event))
        return event.reason;
    if (event.probe == AlarmEvent::Probe::Socket)
        return event.outcome.socketText;
    return event.outcome.pingStatusText;
}

QString AlarmEvents::LocalTimeText(const QDateTime &time)
{
    // Outcomes are stamped in UTC; the reader wants the clock of the monitor's place.
    return IsoTime::format(time.toLocalTime(), IsoTime::Precision::Milliseconds);
}
