#include "service/alarmevents.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

RowOutcome outcome(int id, bool socketAlarm, bool pingAlarm)
{
    RowOutcome o;
    o.serverId = id;
    o.socketAlarm = socketAlarm;
    o.pingAlarm = pingAlarm;
    o.socketText = QStringLiteral("SOCKET错误:Connection refused");
    o.pingStatusText = QStringLiteral("request timed out");
    return o;
}

// Events as "id kind probe" texts.
std::vector<std::string> eventsOf(const std::vector<RowOutcome> &outcomes)
{
    AlarmEvents events;
    std::vector<std::string> seen;
    events.AddListener([&](const AlarmEvent &e) {
        seen.push_back(std::to_string(e.outcome.serverId) + ' ' + AlarmEvents::KindName(e.kind)
                       + ' ' + AlarmEvents::ProbeName(e.probe));
    });
    for (const RowOutcome &o : outcomes)
        events.rowOutcome(o);
    return seen;
}

TEST(AlarmEventsTest, OneAlarmPerSeriesAndOneRecovery)
{
    EXPECT_EQ(eventsOf({outcome(1, false, false), outcome(1, true, false), outcome(1, true, false),
                        outcome(1, true, false), outcome(1, false, false), outcome(1, false, false),
                        outcome(1, true, false)}),
              (std::vector<std::string>{"1 alarm socket", "1 recovery socket", "1 alarm socket"}));
}

TEST(AlarmEventsTest, ServersAndProbesAreTrackedApart)
{
    EXPECT_EQ(
        eventsOf({outcome(1, true, false), outcome(2, false, true), outcome(1, true, true),
                  outcome(2, false, false), outcome(1, false, false)}),
        (std::vector<std::string>{"1 alarm socket", "2 alarm ping", "1 alarm ping",
                                  "2 recovery ping", "1 recovery socket", "1 recovery ping"}));
}

TEST(AlarmEventsTest, NamesWhatFailed)
{
    const RowOutcome o = outcome(1, true, true);
    EXPECT_EQ(AlarmEvents::WhatFailed({AlarmEvent::Kind::Alarm, AlarmEvent::Probe::Socket, o}),
              o.socketText);
    EXPECT_EQ(AlarmEvents::WhatFailed({AlarmEvent::Kind::Alarm, AlarmEvent::Probe::Ping, o}),
              o.pingStatusText);
}

} // namespace
