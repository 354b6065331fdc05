#include "service/alarmevents.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// How a row's echo went in one outcome.
enum class Echo { Answered, Lost, NotSent };

// One outcome of server `id`: its socket probe, the list's alarm flags after it, its echo.
RowOutcome outcome(int id, SocketOutcome socket, bool socketAlarm, Echo echo, bool pingAlarm)
{
    RowOutcome o;
    o.serverId = id;
    o.socket = socket;
    o.socketAlarm = socketAlarm;
    o.pingAlarm = pingAlarm;
    if (socket != SocketOutcome::Ok && socket != SocketOutcome::NotProbed)
        o.socketText = QStringLiteral("SOCKET错误:Connection refused");
    if (echo == Echo::Answered) {
        o.pingMs = 1.0;
    } else {
        o.pingStatus = echo == Echo::Lost ? 11010 : 11050;
        o.pingStatusText = QStringLiteral("request timed out");
        o.pingSent = echo == Echo::Lost;
    }
    return o;
}

// The socket fails (the flag says whether its count has reached the threshold); the echo
// is answered.
RowOutcome socketFails(int id, bool alarm)
{
    return outcome(id, SocketOutcome::Error, alarm, Echo::Answered, false);
}

RowOutcome allWell(int id)
{
    return outcome(id, SocketOutcome::Ok, false, Echo::Answered, false);
}

// The echo goes unanswered (or is not sent at all); the socket gets its reply.
RowOutcome echoFails(int id, bool alarm, Echo echo = Echo::Lost)
{
    return outcome(id, SocketOutcome::Ok, false, echo, alarm);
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

struct SequenceCase
{
    const char *what;
    std::vector<RowOutcome> outcomes;
    std::vector<std::string> events;
};

// Only a success ends an alarm, and a server that has not succeeded since its alarm
// raises no second one: one alarm and one recovery per outage.
TEST(AlarmEventsTest, OneAlarmAndOneRecoveryPerOutage)
{
    const SequenceCase cases[] = {
        {"an outage, a success, a second outage",
         {socketFails(1, false), socketFails(1, true), socketFails(1, true), allWell(1), allWell(1),
          socketFails(1, true)},
         {"1 alarm socket", "1 recovery socket", "1 alarm socket"}},
        {"the list reloaded while the server fails: counts restart at 0 and reach the "
         "threshold again",
         {socketFails(1, true), socketFails(1, false), socketFails(1, false), socketFails(1, true),
          socketFails(1, true), allWell(1)},
         {"1 alarm socket", "1 recovery socket"}},
        {"the threshold raised while the server fails",
         {socketFails(1, true), socketFails(1, false), socketFails(1, false), allWell(1)},
         {"1 alarm socket", "1 recovery socket"}},
        {"a row skipped after a reload is no success",
         {socketFails(1, true), outcome(1, SocketOutcome::NotProbed, false, Echo::NotSent, false),
          allWell(1)},
         {"1 alarm socket", "1 recovery socket"}},
        {"the echo's count restarted while echoes are still lost",
         {echoFails(2, true), echoFails(2, false), echoFails(2, true), allWell(2)},
         {"2 alarm ping", "2 recovery ping"}},
        {"pings turned off (no echo sent) during a ping alarm, then a reload",
         {echoFails(2, true), echoFails(2, true, Echo::NotSent), echoFails(2, false, Echo::NotSent),
          allWell(2)},
         {"2 alarm ping", "2 recovery ping"}},
        {"pings off from the start",
         {echoFails(2, false, Echo::NotSent), echoFails(2, false, Echo::NotSent)},
         {}},
    };
    for (const SequenceCase &c : cases)
        EXPECT_EQ(eventsOf(c.outcomes), c.events) << c.what;
}

TEST(AlarmEventsTest, ServersAndProbesAreTrackedApart)
{
    EXPECT_EQ(
        eventsOf({socketFails(1, true), echoFails(2, true),
                  outcome(1, SocketOutcome::Error, true, Echo::Lost, true), allWell(2),
                  allWell(1)}),
        (std::vector<std::string>{"1 alarm socket", "2 alarm ping", "1 alarm ping",
                                  "2 recovery ping", "1 recovery socket", "1 recovery ping"}));
}

TEST(AlarmEventsTest, NamesWhatFailed)
{
    const RowOutcome o = outcome(1, SocketOutcome::Error, true, Echo::Lost, true);
    EXPECT_EQ(AlarmEvents::WhatFailed({AlarmEvent::Kind::Alarm, AlarmEvent::Probe::Socket, o}),
              o.socketText);
    EXPECT_EQ(AlarmEvents::WhatFailed({AlarmEvent::Kind::Alarm, AlarmEvent::Probe::Ping, o}),
              o.pingStatusText);
}

} // namespace

namespace {

TEST(AlarmEventsTest, TimesCarryTheNumericOffsetEvenInUtc)
{
    // The monitor's zone decides the offset; whichever it is, the text ends in "+hh:mm" or
    // "-hh:mm" (a UTC machine once wrote "Z" here and "+00:00" in the history files).
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC).addMSecs(7);
    const QString text = AlarmEvents::LocalTimeText(time);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.007[+-]\d\d:\d\d$)"))
            .match(text)
            .hasMatch())
        << text.toStdString();
}

} // namespace
