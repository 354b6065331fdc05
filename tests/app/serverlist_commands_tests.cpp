/*
 * Drives the main window over a small SQLite server list and checks what its panels, rows and live
 * connection count show after start-up, after the load commands and after the failed-row filter. A
 * test that needs servers calls makeDatabase() before loadedWindow(), because the window reads the
 * file while it loads. The last test starts without the file, then puts plain text in its place.
 */
#include "app/formmain.h"
#include "serverlistcommands.h"
#include "ui/resultlist/monitortablemodel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include "namedchild.h"
#include <memory>
#include <sqlite3.h>

namespace {

TEST_F(ServerListCommandsTest, StartUpLoadsTheMonitoredServersAndTheCommandsLoadTheirSubsets)
{
    makeDatabase();
    auto window = loadedWindow();
    EXPECT_EQ(window->PanelText(1), QStringLiteral("数据库：连接成功"));
    EXPECT_EQ(names(*window), QStringList({"web 'one'", "数据库"}));
    EXPECT_EQ(window->PanelText(2), QStringLiteral("SOCKET回应:0/2"));
    MonitorTable &t = window->Table();
    EXPECT_EQ(t.CellText(1, Column::IPAddress), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(t.CellToolTip(1, Column::DisplayName), QStringLiteral("web 'one'"));
    EXPECT_EQ(t.CellText(1, Column::Status), QStringLiteral("初始化完成"));
    for (Column key : {Column::ReplyTime, Column::ReplyErr, Column::PingTime, Column::PingErr})
        EXPECT_EQ(t.CellText(1, key), QStringLiteral("0"));
    EXPECT_EQ(t.CellText(1, Column::PingState), QString());
    EXPECT_EQ(window->Engine().LiveConnectionCount(), 2);

    Named<QAction>(*window, "Menu_All")->trigger();
    EXPECT_EQ(names(*window), QStringList({"web 'one'", "数据库", "spare"}));
    EXPECT_EQ(t.IsTicked(3), false);
    Named<QAction>(*window, "Menu_NoUse")->trigger();
    EXPECT_EQ(names(*window), QStringList({"spare"}));
    Named<QPushButton>(*window, "CmdLoad")->click();
    EXPECT_EQ(names(*window), QStringList({"web 'one'", "数据库"}));
    // The reloads went from 2 rows to 3, 1 and 2 again; a connection left over from any of them
    // would raise this count.
    EXPECT_EQ(window->Engine().LiveConnectionCount(), 2) << "one connection per row after reloads";
}

TEST_F(ServerListCommandsTest, FailedServersFilterKeepsOnlyRowsWhoseLastProbeFailed)
{
    makeDatabase();
    auto window = loadedWindow();
    Named<QAction>(*window, "Menu_All")->trigger();
    MonitorTable &t = window->Table();
    // The probe results are set by hand, without probing. Row 1 has a clean reply, row 2 a failed
    // ping and row 3 a failed reply: either failure alone must keep a row.
    t.SetCellTag(1, Column::ReplyErr, QStringLiteral("0"));
    t.SetCellTag(2, Column::PingErr, QStringLiteral("1"));
    t.SetCellTag(3, Column::ReplyErr, QStringLiteral("1"));
    Named<QPushButton>(*window, "CmdListErr")->click();
    EXPECT_EQ(names(*window), QStringList({"数据库", "spare"}));
    ASSERT_EQ(window->Model().bands().size(), 2u) << "the filter repaints the rows";
    // Bands count from 0 and table rows from 1.
    EXPECT_EQ(window->Model().bands()[0], RowBand::Green);
    EXPECT_EQ(window->Model().bands()[1], RowBand::Red);

    Named<QPushButton>(*window, "CmdLoad")->click();
    EXPECT_TRUE(window->Model().bands().empty()) << "reloaded rows carry no colour";
    Named<QPushButton>(*window, "CmdListErr")->click();
    EXPECT_EQ(window->Table().RowCount(), 0) << "rows not probed yet count as normal";
}

TEST_F(ServerListCommandsTest, MissingOrForeignDatabaseFileGivesAnEmptyListAndNoFile)
{
    {
        auto window = loadedWindow();
        EXPECT_EQ(window->PanelText(1), QStringLiteral("数据库：连接失败"));
        EXPECT_EQ(window->Table().RowCount(), 0);
        Named<QAction>(*window, "Menu_All")->trigger();
        EXPECT_EQ(window->Table().RowCount(), 0);
    }
    // Checked after the block has destroyed the window, so a file made while closing would be
    // noticed too.
    EXPECT_FALSE(QFile::exists(dbPath())) << "the database is never created";

    // SQLite reads the file header only when it first needs the content, so opening a text file
    // can succeed; the panel must report failure all the same.
    QFile foreign(dbPath());
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("this is not a database, just text\n");
    foreign.close();
    auto window = loadedWindow();
    EXPECT_EQ(window->PanelText(1), QStringLiteral("数据库：连接失败"));
    EXPECT_EQ(window->Table().RowCount(), 0);
}

} // namespace
