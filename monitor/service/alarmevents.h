#pragma once

#include "table/runresults.h"

#include <QDateTime>
#include <functional>
#include <unordered_map>
#include <vector>

// An alarm or a recovery of one probe of one server.
struct AlarmEvent
{
    enum class Kind { Alarm, Recovery };
    enum class Probe { Socket, Ping };
    Kind kind = Kind::Alarm;
    Probe probe = Probe::Socket;
    RowOutcome outcome; // the outcome that raised or ended the alarm
};

// Turns the run results into alarm and recovery events: an alarm when a server's
// consecutive failures reach the threshold, a recovery when a server in alarm gets its
// first success again (a correct socket reply, an answered echo). One alarm and one
// recovery per outage: a count that drops while the server still fails (the list
// reloaded, a threshold raised) neither ends the alarm nor starts a second one.
class AlarmEvents final : public RunResults
{
public:
    using Listener = std::function<void(const AlarmEvent &)>;

    void AddListener(Listener listener) { m_listeners.push_back(std::move(listener)); }

    void rowOutcome(const RowOutcome &outcome) override;

    static const char *ProbeName(AlarmEvent::Probe probe);
    static const char *KindName(AlarmEvent::Kind kind);
    // What failed, in the row's own words: the socket's status text or the echo's status.
    static QString WhatFailed(const AlarmEvent &event);
    // A time as ISO 8601 in local time with its offset ("2026-12-21T14:50:01.123+08:00").
    static QString LocalTimeText(const QDateTime &time);

private:
    struct Flags
    {
        bool socket = false;
        bool ping = false;
    };
    void update(bool &inAlarm, bool thresholdReached, bool succeeded, AlarmEvent::Probe probe,
                const RowOutcome &outcome);
    void emitEvent(AlarmEvent::Kind kind, AlarmEvent::Probe probe, const RowOutcome &outcome);

    std::unordered_map<int, Flags> m_inAlarm; // by server ID
    std::vector<Listener> m_listeners;
};
