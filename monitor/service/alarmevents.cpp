#include "service/alarmevents.h"

void AlarmEvents::rowOutcome(const RowOutcome &outcome)
{
    Flags &flags = m_inAlarm[outcome.serverId];
    if (outcome.socketAlarm != flags.socket) {
        flags.socket = outcome.socketAlarm;
        emitEvent(flags.socket ? AlarmEvent::Kind::Alarm : AlarmEvent::Kind::Recovery,
                  AlarmEvent::Probe::Socket, outcome);
    }
    if (outcome.pingAlarm != flags.ping) {
        flags.ping = outcome.pingAlarm;
        emitEvent(flags.ping ? AlarmEvent::Kind::Alarm : AlarmEvent::Kind::Recovery,
                  AlarmEvent::Probe::Ping, outcome);
    }
}

void AlarmEvents::emitEvent(AlarmEvent::Kind kind, AlarmEvent::Probe probe,
                            const RowOutcome &outcome)
{
    const AlarmEvent event{kind, probe, outcome};
    for (const Listener &listener : m_listeners)
        listener(event);
}

const char *AlarmEvents::ProbeName(AlarmEvent::Probe probe)
{
    return probe == AlarmEvent::Probe::Socket ? "socket" : "ping";
}

const char *AlarmEvents::KindName(AlarmEvent::Kind kind)
{
    return kind == AlarmEvent::Kind::Alarm ? "alarm" : "recovery";
}

QString AlarmEvents::WhatFailed(const AlarmEvent &event)
{
    if (event.probe == AlarmEvent::Probe::Socket)
        return event.outcome.socketText;
    return event.outcome.pingStatusText;
}
