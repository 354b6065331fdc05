/*
 * Drives the main window's result list and menus with key presses, mouse clicks and triggered
 * actions, then checks what reaches the database, the message boxes, the URL opener and the
 * program starter. The fixture swaps the URL opener for a recorder, and shownWindow loads the
 * window and fills the list pointer, so it must run before anything that uses that pointer. Tests
 * that need rows call makeDatabase before shownWindow; without it the list stays empty. The
 * console tests hand the list a recording starter, so they can compare the program and its
 * arguments without opening a terminal.
 */
#include "app/formmain.h"
#include "serverlistcommands.h"
#include "ui/dialogs/frmabout.h"
#include "ui/menutools/modulehttp.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "messageboxwatcher.h"
#include "namedchild.h"
#include "readonlyfile.h"
#include "recordingstarter.h"

namespace {

// The URL opener and the callback given to LoadMainWindow both append to events, so a test can
// check which came first and not just that both happened.
class ResultListCommandsTest : public ServerListCommandsTest
{
protected:
    ResultListCommandsTest()
    {
        ModuleHTTP::SetUrlOpenerForTesting([this](const QUrl &url) {
            opened << url.toString();
            events << QStringLiteral("open");
        });
    }
    // The installed opener captures this fixture, so it has to be replaced before the members go
    // away; otherwise a URL opened later would write to destroyed lists.
    ~ResultListCommandsTest() override { ModuleHTTP::SetUrlOpenerForTesting({}); }

    // The caller owns the window, and list points to a widget inside it, so list may be used only
    // while the returned pointer is alive.
    std::unique_ptr<FormMain> shownWindow()
    {
        auto window = LoadMainWindow([this] { events << QStringLiteral("end"); });
        window->show();
        // Later steps click at positions taken from visualRect and send keys to the list, so the
        // window should be on screen first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        list = Named<ResultList>(*window, "LstResult");
        return window;
    }

    // Ticks or clears the current row's box from the keyboard, as a user does.
    void toggleBox(FormMain &window, int position)
    {
        // Positions count from 1 and model rows from 0, so position 2 becomes index(1, 0). The key
        // goes to the current index, which is why column 0, the one with the box, is made current
        // first.
        list->setFocus();
        list->setCurrentIndex(window.Model().index(position - 1, 0));
        QTest::keyClick(list, Qt::Key_Space);
    }

    // Gives a separator as "-" and other entries by object name, so that one list comparison
    // covers the order and the grouping too.
    QStringList menuLayout(const QMenu &menu)
    {
        QStringList out;
        for (const QAction *action : menu.actions())
            out << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return out;
    }

    // Null until shownWindow has run.
    ResultList *list = nullptr;
    QStringList opened;
    QStringList events;
};

// Row 1 is toggled twice, so both stored values, 0 and 1, are seen. The second toggle also puts
// the row back among the monitored ones, and the Menu_NoUse load below counts on that when it
// expects a single row.
TEST_F(ResultListCommandsTest, TicksWriteInUseAtOnceAndLoadingWritesNothing)
{
    makeDatabase();
    auto window = shownWindow();
    const QString id = *window->Table().CellText(1, Column::ID);
    ASSERT_EQ(StoredInUse(dbPath(), id), 1);

    toggleBox(*window, 1);
    EXPECT_EQ(window->Table().IsTicked(1), false);
    EXPECT_EQ(StoredInUse(dbPath(), id), 0);
    toggleBox(*window, 1);
    EXPECT_EQ(window->Table().IsTicked(1), true);
    EXPECT_EQ(StoredInUse(dbPath(), id), 1);

    // Loading sets the boxes from InUse and writes nothing: with the file read-only, a
    // write would fail and say so.
    ReadOnlyFile readOnly(dbPath());
    // If the file stayed writable, a stray write during loading would succeed without a message
    // and the check below would prove nothing.
    if (!readOnly.Ready())
        GTEST_SKIP() << "this process cannot make a file read-only";
    // Has to exist before the two loads, so that a box they raise is recorded.
    MessageBoxWatcher boxes;
    Named<QAction>(*window, "Menu_All")->trigger();
    Named<QAction>(*window, "Menu_NoUse")->trigger();
    ASSERT_EQ(window->Table().RowCount(), 1);
    EXPECT_EQ(window->Table().IsTicked(1), false);
    // Lets the event loop run for a moment, so a box raised from a queued event would still turn
    // up before the check.
    QTest::qWait(50);
    EXPECT_TRUE(boxes.seen.empty());
}

// After the failure the screen and the database differ on purpose: the table and the model report
// a cleared box while InUse is still 1.
TEST_F(ResultListCommandsTest, AFailedWriteIsShownAndTheBoxKeepsTheUsersState)
{
    makeDatabase();
    // Made read-only before the window loads, so the two rows expected below also show that
    // reading needs no write access.
    ReadOnlyFile readOnly(dbPath());
    if (!readOnly.Ready())
        GTEST_SKIP() << "this process cannot make a file read-only";
    auto window = shownWindow();
    ASSERT_EQ(window->Table().RowCount(), 2);
    const QString id = *window->Table().CellText(2, Column::ID);

    MessageBoxWatcher boxes;
    toggleBox(*window, 2);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, QStringLiteral("对不起,更改状态失败"));
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(boxes.seen[0].text.startsWith(QStringLiteral("数据库操作失败:")))
        << boxes.seen[0].text.toStdString();
    // The database's own reason follows the fixed prefix. Looking for this word tells the intended
    // failure from another one, such as a missing table.
    EXPECT_TRUE(boxes.seen[0].text.contains(QStringLiteral("readonly")))
        << boxes.seen[0].text.toStdString();
    EXPECT_EQ(window->Table().IsTicked(2), false) << "the box stays cleared";
    EXPECT_EQ(window->Model().data(window->Model().index(1, 0), Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(StoredInUse(dbPath(), id), 1);
}

TEST_F(ResultListCommandsTest, ServerMenuHasItsItemsInOrderInTheMenuBarAndAtTheRow)
{
    makeDatabase();
    auto window = shownWindow();
    auto *menu = Named<QMenu>(*window, "Menu_Right");
    EXPECT_EQ(menu->title(), QStringLiteral("服务器选项(&M)"));
    EXPECT_EQ(menuLayout(*menu), (QStringList{"Menu_InfoServer",
                                              "Menu_History",
                                              "Menu_Availability",
                                              "-",
                                              "Menu_AddServer",
                                              "Menu_EditServer",
                                              "-",
                                              "Menu_Find",
                                              "Menu_InUse",
                                              "Menu_NoUse",
                                              "Menu_All",
                                              "-",
                                              "Menu_TelnetTest",
                                              "Menu_PingTest",
                                              "-",
                                              "Menu_ExportServers",
                                              "Menu_ImportServers",
                                              "-",
                                              "Menu_Mute",
                                              "Menu_Unmute"}));
    QStringList captions;
    for (const QAction *action : menu->actions())
        captions << action->text();
    // Separators have empty texts and are dropped here, so the 20 entries above leave 15 captions
    // to compare.
    captions.removeAll(QString());
    EXPECT_EQ(captions,
              (QStringList{"查看服务器(&I)", "历史记录(&H)", "可用率报表", "添加服务器(&A)",
                           "编辑服务器(&E)", "搜索服务器(&F)", "载入已监控(&I)", "载入未监控(&N)",
                           "载入所有项(&V)", "Telnet命令测试", "Ping 命令测试", "导出服务器列表...",
                           "导入服务器列表...", "静音", "取消静音"}));
    EXPECT_TRUE(window->menuBar()->actions().contains(menu->menuAction()));
    // Some of these items are enabled only while a row is current, so one is chosen before the
    // check.
    list->setCurrentIndex(window->Model().index(0, 0));
    for (const QAction *action : menu->actions())
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();

    // A right-click on a row opens the same menu at the pointer.
    const QPoint row = list->visualRect(window->Model().index(1, 1)).center();
    // Row 1 was current until now, so a selected position of 2 shows that the right-click itself
    // moved the current row.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, row);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(list->selectedPosition(), 2);
    menu->hide();
}

TEST_F(ResultListCommandsTest, HelpMenuOpensTheHelpPageAndTheAboutBox)
{
    auto window = shownWindow();
    auto *help = Named<QMenu>(*window, "Menu_Help");
    EXPECT_EQ(help->title(), QStringLiteral("帮助(&H)"));
    EXPECT_EQ(menuLayout(*help),
              (QStringList{"Menu_HelpWeb", "Menu_Check", "Menu_About", "-", "Menu_Tips"}));
    EXPECT_EQ(Named<QAction>(*window, "Menu_HelpWeb")->text(), QStringLiteral("系统帮助"));
    EXPECT_EQ(Named<QAction>(*window, "Menu_Check")->text(), QStringLiteral("检查更新"));
    EXPECT_EQ(Named<QAction>(*window, "Menu_About")->text(), QStringLiteral("关于本软件"));

    Named<QAction>(*window, "Menu_HelpWeb")->trigger();
    EXPECT_EQ(opened, QStringList{"https://qorvinmon.example/?MyProject=VedizaVozov"});

    QString aboutTitle;
    // The About box is modal and holds up trigger() until it closes. The timer is therefore set
    // beforehand and fires inside the dialog's event loop, where it reads the title and closes the
    // box. If no such dialog appears, aboutTitle stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        if (auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget())) {
            aboutTitle = about->windowTitle();
            about->reject();
        }
    });
    Named<QAction>(*window, "Menu_About")->trigger();
    EXPECT_EQ(aboutTitle, QStringLiteral("关于 qorvinmon"));
}

TEST_F(ResultListCommandsTest, ExitOpensTheExitPageOnceThenEnds)
{
    auto window = shownWindow();
    Named<QPushButton>(*window, "CmdExit")->click();
    EXPECT_EQ(opened, QStringList{"https://qorvinmon.example/?AppName=VeltoVedizaVozov"});
    // The exact list shows that the page was opened before the end callback ran, and that each
    // happened once.
    EXPECT_EQ(events, (QStringList{"open", "end"}));
}

// The console tests on the row a user picked, after a sort, by the menu.
struct ConsoleMenuCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    const char *action;
    QString address;
    QStringList arguments; // empty: nothing started
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ConsoleMenuCase &c, std::ostream *os)
{
    *os << c.name;
}

// ShellText expects the address to arrive as one unchanged argument, with nothing split at "&" or
// ";". OptionLike expects no start at all, since ping would take an address with a leading dash
// for an option.
const ConsoleMenuCase ConsoleMenuCases[] = {
    {"Telnet", "Menu_TelnetTest", "192.0.2.7", {"-e", "telnet", "192.0.2.7", "23"}},
    {"Ping", "Menu_PingTest", "192.0.2.7", {"-e", "ping", "192.0.2.7"}},
    {"ShellText", "Menu_TelnetTest", "a&b;$(id)", {"-e", "telnet", "a&b;$(id)", "23"}},
    {"OptionLike", "Menu_PingTest", "-oFoo", {}},
};

// The base fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ConsoleMenuTest : public ResultListCommandsTest,
                        public ::testing::WithParamInterface<ConsoleMenuCase>
{
};

TEST_P(ConsoleMenuTest, StartsOnTheServerUnderThePointer)
{
    makeDatabase();
    auto window = shownWindow();
    RecordingStarter starter;
    // With all three tools present, a case that starts nothing does so because of its address and
    // not for want of a program.
    for (const char *tool : {"x-terminal-emulator", "telnet", "ping"})
        starter.Provide(QString::fromLatin1(tool));
    list->setProgramStarter(starter);
    MonitorTable &t = window->Table();
    t.SetCellText(1, Column::IPAddress, GetParam().address);
    t.SetCellText(1, Column::Port, QStringLiteral("23"));
    // Differs from the tested address, so a command that took the wrong row would show up in the
    // arguments.
    t.SetCellText(2, Column::IPAddress, QStringLiteral("198.51.100.1"));
    // The two clicks move the tested server from position 1 to position 2, so a command that still
    // used the order from before the sort would reach the other server.
    list->LstResult_ColumnClick(ColumnPosition(Column::Port)); // "23" before "5432"
    list->LstResult_ColumnClick(ColumnPosition(Column::Port)); // now the second row
    ASSERT_EQ(t.CellText(2, Column::Port), QStringLiteral("23"));

    const QPoint row = list->visualRect(window->Model().index(1, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, row);
    Named<QMenu>(*window, "Menu_Right")->hide();
    Named<QAction>(*window, GetParam().action)->trigger();
    if (GetParam().arguments.isEmpty()) {
        EXPECT_TRUE(starter.started.empty());
        return;
    }
    ASSERT_EQ(starter.started.size(), 1u);
    // Only the file name is compared, so the starter may be given a full path.
    EXPECT_EQ(QFileInfo(starter.started[0].first).fileName(),
              QStringLiteral("x-terminal-emulator"));
    EXPECT_EQ(starter.started[0].second, GetParam().arguments);
}

// Yields names such as Tools/ConsoleMenuTest.StartsOnTheServerUnderThePointer/Ping.
INSTANTIATE_TEST_SUITE_P(Tools, ConsoleMenuTest, ::testing::ValuesIn(ConsoleMenuCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ResultListCommandsTest, AConsoleWithoutATerminalSaysSoInTheStatusBar)
{
    makeDatabase();
    auto window = shownWindow();
    RecordingStarter starter; // telnet, but no terminal emulator
    starter.Provide(QStringLiteral("telnet"));
    list->setProgramStarter(starter);
    // A current row is needed for the command to get as far as looking for a terminal.
    list->setCurrentIndex(window->Model().index(0, 0));
    Named<QAction>(*window, "Menu_TelnetTest")->trigger();
    EXPECT_TRUE(starter.started.empty());
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("无法打开控制台:找不到终端程序(如 xterm)"));
}

TEST_F(ResultListCommandsTest, ConsoleTestsWithoutACurrentRowStartNothing)
{
    auto window = shownWindow(); // no database: an empty list
    RecordingStarter starter;
    // The tools are all there, so the missing row is what keeps the commands from starting
    // anything.
    for (const char *tool : {"x-terminal-emulator", "telnet", "ping"})
        starter.Provide(QString::fromLatin1(tool));
    list->setProgramStarter(starter);
    Named<QAction>(*window, "Menu_TelnetTest")->trigger();
    Named<QAction>(*window, "Menu_PingTest")->trigger();
    EXPECT_TRUE(starter.started.empty());
}

} // namespace
