// The headless monitor in this process, with retry times of milliseconds: a server list
// that stays write-locked is given up, and the monitor says it is not loaded.

#include "app/headlessmonitor.h"
#include "programfolder.h"
#include "store/moduledb.h"

#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

TEST(HeadlessMonitorTest, AListLockedForTheWholeRetryTimeIsGivenUp)
{
    ProgramFolder folder;
    const QString database = folder.Path(QStringLiteral("ServerList.mdb"));
    QProcess tool;
    tool.start(QStringLiteral(QORVINMON_MAKEDB),
               {QStringLiteral(QORVINMON_SERVERLIST_SQL), database});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0);
    sqlite3 *locker = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        HeadlessMonitor monitor(HeadlessMonitor::OpenRetry{1, 4, 20});
        QSignalSpy gaveUp(&monitor, &HeadlessMonitor::gaveUp);
        QSignalSpy loaded(&monitor, &HeadlessMonitor::serverListLoaded);
        monitor.Start();
        EXPECT_FALSE(monitor.isServerListLoaded());
        EXPECT_TRUE(gaveUp.wait(5000));
        EXPECT_EQ(loaded.count(), 0);
        EXPECT_FALSE(monitor.isServerListLoaded());
        EXPECT_FALSE(monitor.Engine().TaskTimer().isActive()) << "nothing to monitor";
    }
    sqlite3_exec(locker, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    // Released, the same list loads at the first try.
    HeadlessMonitor monitor(HeadlessMonitor::OpenRetry{1, 4, 20});
    QSignalSpy loaded(&monitor, &HeadlessMonitor::serverListLoaded);
    monitor.Start();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(monitor.isServerListLoaded());
    monitor.Stop();
}

// The lines of notices beyond alarms and recoveries: the monitor's own network (no
// server to name) and a reminder with how long the server has been down.
TEST(HeadlessMonitorTest, LinkNoticesAndRemindersAreOneLineEach)
{
    RowOutcome o;
    o.serverId = 3;
    o.name = QStringLiteral("web");
    o.address = QStringLiteral("10.0.0.8");
    o.port = 80;
    o.time = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC);
    o.socket = SocketOutcome::Error;
    o.socketText = QStringLiteral("Connection refused");
    o.replyErrCount = 9;
    AlarmEvent link(AlarmEvent::Kind::LinkDown, AlarmEvent::Probe::Socket, o);
    link.reason = QStringLiteral("10.0.0.8:Network is unreachable（1台服务器无法到达）");
    const QString time = AlarmEvents::LocalTimeText(o.time);
    EXPECT_EQ(HeadlessMonitor::AlarmLine(link),
              time + QStringLiteral(" link_down monitor status=\"") + link.reason + u'"');
    AlarmEvent reminder(AlarmEvent::Kind::Reminder, AlarmEvent::Probe::Socket, o, 25 * 60'000);
    EXPECT_EQ(HeadlessMonitor::AlarmLine(reminder),
              time
                  + QStringLiteral(" reminder socket id=3 name=\"web\" address=\"10.0.0.8\" "
                                   "port=80 failures=9 status=\"Connection refused\" "
                                   "down_for=1500s"));
}

} // namespace
