#include "service/alarmevents.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(AlarmEventsTest, NamesWhatFailed)
{
    RowOutcome o;
    o.socketText = QStringLiteral("SOCKET错误:Connection refused");
    o.pingStatusText = QStringLiteral("request timed out");
    EXPECT_EQ(AlarmEvents::WhatFailed({AlarmEvent::Kind::Alarm, AlarmEvent::Probe::Socket, o}),
              o.socketText);
    EXPECT_EQ(AlarmEvents::WhatFailed({AlarmEvent::Kind::Alarm, AlarmEvent::Probe::Ping, o}),
              o.pingStatusText);
    AlarmEvent link{AlarmEvent::Kind::LinkDown, AlarmEvent::Probe::Socket, o};
    link.reason = QStringLiteral("10.77.0.5:Network is unreachable");
    EXPECT_TRUE(AlarmEvents::IsLinkNotice(link));
    EXPECT_EQ(AlarmEvents::WhatFailed(link), link.reason);
}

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
