// A second start handing itself over to the desktop monitor of its program folder: the
// request taken, nobody there (a headless monitor), a socket left by a monitor that died,
// and connections that say nothing, too little, the wrong thing or come in a flood.

#include "platform/desktophandover.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <gtest/gtest.h>

namespace {

constexpr int shortRequestTimeoutMs = 50;

class DesktopHandoverTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // The second start's request from a thread of its own, while this one serves it.
    std::future<bool> handOverInBackground(int timeoutMs = 5000) const
    {
        const QString path = folder.path();
        return std::async(std::launch::async,
                          [path, timeoutMs] { return DesktopHandover::handOver(path, timeoutMs); });
    }

    static bool settle(std::future<bool> &result)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            10000));
        return result.get();
    }

    QTemporaryDir folder;
};

TEST_F(DesktopHandoverTest, TheRunningMonitorTakesTheRequest)
{
    DesktopHandover running;
    ASSERT_TRUE(running.listen(folder.path()));
    QSignalSpy shown(&running, &DesktopHandover::ShowRequested);
    auto result = handOverInBackground();
    EXPECT_TRUE(settle(result));
    EXPECT_EQ(shown.count(), 1);

    // A login start only asks whether a desktop monitor runs there: no window shows.
    const QString path = folder.path();
    auto presence = std::async(std::launch::async, [path] {
        return DesktopHandover::handOver(path, 5000, DesktopHandover::Request::Presence);
    });
    EXPECT_TRUE(settle(presence));
    EXPECT_EQ(shown.count(), 1);

    // The same folder through another spelling reaches the same monitor.
    const QString spelled = folder.path() + QStringLiteral("/./");
    auto again = std::async(std::launch::async,
                            [spelled] { return DesktopHandover::handOver(spelled, 5000); });
    EXPECT_TRUE(settle(again));
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(DesktopHandoverTest, NobodyListeningIsNoHandover)
{
    // A headless monitor holds the folder but does not listen.
    EXPECT_FALSE(DesktopHandover::handOver(folder.path(), 2000));

    // A monitor that died left its socket file: the next one listens there all the same,
    // and until then a second start finds nobody.
    QLocalServer stale;
    stale.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(stale.listen(DesktopHandover::socketPath(folder.path())));
    stale.close();
    EXPECT_FALSE(DesktopHandover::handOver(folder.path(), 2000));
    DesktopHandover next;
    EXPECT_TRUE(next.listen(folder.path()));
    EXPECT_TRUE(next.isListening());

    // Another folder is another monitor.
    QTemporaryDir other;
    EXPECT_NE(DesktopHandover::socketPath(other.path()),
              DesktopHandover::socketPath(folder.path()));
    EXPECT_FALSE(DesktopHandover::handOver(other.path(), 2000));
}

TEST_F(DesktopHandoverTest, IdleWrongAndFloodingConnectionsAreDropped)
{
    DesktopHandover running(shortRequestTimeoutMs);
    ASSERT_TRUE(running.listen(folder.path()));
    QSignalSpy shown(&running, &DesktopHandover::ShowRequested);
    const QString path = DesktopHandover::socketPath(folder.path());

    struct Case
    {
        const char *name;
        QByteArray sent;
    };
    const Case cases[] = {
        {"says nothing", {}},
        {"drips half a request", "sh"},
        {"asks for something else", "quit\n"},
        {"shouts", "SHOW\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket client;
        client.connectToServer(path);
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(c.sent);
        client.flush();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000))
            << "the monitor hangs up";
        EXPECT_EQ(client.readAll(), QByteArray());
    }
    EXPECT_EQ(shown.count(), 0);

    // A flood of silent connections: the oldest make room, and a real request gets through.
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    for (int i = 0; i < 3 * DesktopHandover::MaxWaitingConnections; ++i) {
        flood.push_back(std::make_unique<QLocalSocket>());
        flood.back()->connectToServer(path);
    }
    QCoreApplication::processEvents();
    auto result = handOverInBackground();
    EXPECT_TRUE(settle(result));
    EXPECT_EQ(shown.count(), 1);

    // A request followed by endless bytes: answered once, the rest is not read.
    QLocalSocket endless;
    endless.connectToServer(path);
    ASSERT_TRUE(endless.waitForConnected(2000));
    endless.write("show\n" + QByteArray(64 * 1024, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 2; }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return endless.state() == QLocalSocket::UnconnectedState; }, 5000));
}

} // namespace
