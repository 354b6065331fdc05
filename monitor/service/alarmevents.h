#pragma once

#include "engine/alarmevent.h"

#include <QDateTime>
#include <QString>

// The words and times with which alarm notices are written out: the webhook's document,
// Alertmanager's labels, the headless monitor's lines.
struct AlarmEvents
{
    // "socket", "ping".
    static const char *ProbeName(AlarmEvent::Probe probe);
    // "alarm", "recovery", "reminder", "link_down", "link_back".
    static const char *KindName(AlarmEvent::Kind kind);
    // Whether the notice is of the monitor's own network rather than of a server.
    static bool IsLinkNotice(const AlarmEvent &event);
    // What failed, in the row's own words: the socket's status text or the echo's status;
    // for the monitor's own network, the reason it was judged down.
    static QString WhatFailed(const AlarmEvent &event);
    // A time as ISO 8601 in local time with its offset ("2026-12-21T14:50:01.123+08:00").
    static QString LocalTimeText(const QDateTime &time);
};
