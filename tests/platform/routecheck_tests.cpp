#include "isolatednetwork.h"
#include "platform/routecheck.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(RouteCheckTest, LoopbackAndNamesNeedNoRouteOfTheNetwork)
{
    EXPECT_EQ(NoRouteReason(QStringLiteral("127.0.0.1")), QString());
    EXPECT_EQ(NoRouteReason(QStringLiteral(" 127.0.0.9 ")), QString());
    EXPECT_EQ(NoRouteReason(QStringLiteral("server.example")), QString())
        << "a name is left to the probe";
    EXPECT_EQ(NoRouteReason(QString()), QString());
    for (const char *loopback : {"127.0.0.1", "127.4.5.6", "::1", "localhost", " LOCALHOST "})
        EXPECT_TRUE(IsLoopbackAddress(QString::fromLatin1(loopback))) << loopback;
    for (const char *other : {"10.0.0.1", "192.168.1.1", "fe80::1", "server.example", ""})
        EXPECT_FALSE(IsLoopbackAddress(QString::fromLatin1(other))) << other;
}

// A namespace with nothing but its loopback: no route to any other address, and none
// at all once the loopback is down too.
class NoRouteTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(NoRouteTest, TheKernelSaysWhenThereIsNoRoute)
{
    const bool loopbackUp = GetParam();
    const IsolatedAnswer answer = RunInNamespace({.loopbackUp = loopbackUp}, [] {
        // One checker asks over and over, as a run does: an address without a route
        // leaves the next question unharmed.
        RouteCheck routes;
        return (routes.noRouteReason(QStringLiteral("10.77.0.5")) + u'|'
                + routes.noRouteReason(QStringLiteral("127.0.0.1")) + u'|'
                + routes.noRouteReason(QStringLiteral("10.77.0.6")))
            .toStdString();
    });
    if (!answer.skipReason.isEmpty())
        GTEST_SKIP() << answer.skipReason.toStdString();
    ASSERT_TRUE(answer.answer) << answer.failure.toStdString();
    const QStringList reasons = QString::fromStdString(*answer.answer).split(u'|');
    ASSERT_EQ(reasons.size(), 3);
    EXPECT_EQ(reasons[0], QStringLiteral("Network is unreachable"));
    EXPECT_EQ(reasons[1].isEmpty(), loopbackUp) << reasons[1].toStdString();
    EXPECT_EQ(reasons[2], QStringLiteral("Network is unreachable"));
}

INSTANTIATE_TEST_SUITE_P(Loopback, NoRouteTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Up" : "Down"; });

} // namespace
