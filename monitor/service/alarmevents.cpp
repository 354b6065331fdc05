#include "service/alarmevents.h"

#include "table/isotime.h"

namespace {

// Whether the outcome shows the probe working again; a row skipped or an echo not sent
// says nothing either way.
bool socketSucceeded(const RowOutcome &outcome)
{
    return outcome.socket == SocketOutcome::Ok;
}

bool echoAnswered(const RowOutcome &outcome)
{
    return outcome.pingSent && outcome.pingMs.has_value();
}

} // namespace

void AlarmEvents::rowOutcome(const RowOutcome &outcome)
{
    Flags &flags = m_inAlarm[outcome.serverId];
    update(flags.socket, outcome.socketAlarm, socketSucceeded(outcome), AlarmEvent::Probe::Socket,
           outcome);
    update(flags.ping, outcome.pingAlarm, echoAnswered(outcome), AlarmEvent::Probe::Ping, outcome);
}

void AlarmEvents::update(bool &inAlarm, bool thresholdReached, bool succeeded,
                         AlarmEvent::Probe probe, const RowOutcome &outcome)
{
    if (inAlarm && succeeded) {
        inAlarm = false;
        emitEvent(AlarmEvent::Kind::Recovery, probe, outcome);
    } else if (!inAlarm && thresholdReached && !succeeded) {
        inAlarm = true;
        emitEvent(AlarmEvent::Kind::Alarm, probe, outcome);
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

QString AlarmEvents::LocalTimeText(const QDateTime &time)
{
    // Outcomes are stamped in UTC; the reader wants the clock of the monitor's place.
    return IsoTime::format(time.toLocalTime(), IsoTime::Precision::Milliseconds);
}
