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

} // namespace
