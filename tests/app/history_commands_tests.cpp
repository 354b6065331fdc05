// The main window's ways into the history: the server menu's entries, Ctrl+H on a row,
// the detail dialog's button, and the status bar's last panel on a file that cannot be
// written.

#include "namedchild.h"
#include "serverlistfolder.h"

#include "app/formmain.h"
#include "store/moduledb.h"
#include "ui/history/formavailability.h"
#include "ui/history/formhistory.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class HistoryCommandsTest : public EmptyServerListTest
{
protected:
    void SetUp() override
    {
        EmptyServerListTest::SetUp();
        if (HasFatalFailure())
            return;
        // The explicit IDs 7 and 9 match no row number, so a test that mixes up a row and an ID
        // fails: row 1 holds server 7 and row 2 holds server 9. The rows go in before any test
        // calls loadWindow.
        ASSERT_EQ(raw->exec(QStringLiteral(
                      "insert into ServerList (ID, DisplayName, IPAddress, Port, PostData, "
                      "ReplyData, AddTime, InUse) values (7, 'web', '127.0.0.1', 80, 'GET /', "
                      "'HTTP', 't', 1), (9, 'mail', '127.0.0.2', 25, '', '220', 't', 1)")),
                  QString());
    }

    // Returns the first visible history window among the main window's children, or null when none
    // is open. Hidden instances are skipped, so a window that exists but was never shown does not
    // count.
    FormHistory *openHistory() const
    {
        for (FormHistory *form : window->findChildren<FormHistory *>())
            if (form->isVisible())
                return form;
        return nullptr;
    }
};

// The entries' order is checked with the whole server menu in the result-list commands.
TEST_F(HistoryCommandsTest, ReportEntryOpensTheReportAndHistoryHasCtrlH)
{
    loadWindow();
    EXPECT_EQ(Named<QAction>(*window, "Menu_History")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_H));
    Named<QAction>(*window, "Menu_Availability")->trigger();
    auto *report = window->findChild<FormAvailability *>();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->windowTitle(), QStringLiteral("可用率报表"));
}

TEST_F(HistoryCommandsTest, CtrlHOnARowOpensThatServersHistory)
{
    loadWindow();
    window->show();
    window->activateWindow();
    // Qt delivers shortcuts in the active window only, so the key press must wait until the window
    // has really become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *list = Named<ResultList>(*window, "LstResult");
    // Model rows count from 0, so index 1 is the second row, server 9.
    list->setCurrentIndex(window->Model().index(1, 0));
    QTest::keyClick(list, Qt::Key_H, Qt::ControlModifier);
    FormHistory *form = openHistory();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("历史记录"));
    EXPECT_TRUE(Named<QLabel>(*form, "lbServer")->text().startsWith(QStringLiteral("服务器 9")));
}

TEST_F(HistoryCommandsTest, DetailDialogButtonOpensTheHistoryOverIt)
{
    loadWindow();
    QString shownOver;
    // ShowServerInfo runs the dialog modally and returns only when it closes, so the checks are
    // queued first and run inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget *info = QApplication::activeModalWidget();
        ASSERT_NE(info, nullptr);
        auto *button = Named<QPushButton>(*info, "CmdHistory");
        ASSERT_TRUE(button->isVisible());
        EXPECT_EQ(button->text(), QStringLiteral("历史记录"));
        // Queued before the click for the same reason, as the history runs its own modal loop. The
        // pointer info is copied because it is a local of the outer callback, while shownOver
        // belongs to the test and outlives both.
        QTimer::singleShot(0, [&, info] {
            QWidget *history = QApplication::activeModalWidget();
            if (history && history->objectName() == QLatin1String("FormHistory")) {
                // A history with another parent leaves "elsewhere", which tells that failure apart
                // from the empty string of a history that never opened.
                shownOver = history->parentWidget() == info
                                ? Named<QLabel>(*history, "lbServer")->text()
                                : QStringLiteral("elsewhere");
                history->close();
            }
            // Closed whether or not the history appeared, otherwise ShowServerInfo would not
            // return.
            info->close();
        });
        button->click();
    });
    // This call counts rows from 1, so 1 is server 7.
    window->ShowServerInfo(1);
    EXPECT_TRUE(shownOver.startsWith(QStringLiteral("服务器 7"))) << shownOver.toStdString();
}

TEST_F(HistoryCommandsTest, FileThatCannotBeWrittenShowsInTheLastPanelAndMonitoringGoesOn)
{
    // A directory under the database's name makes it impossible to open or create a file there.
    ASSERT_TRUE(QDir().mkpath(folder.Path(QStringLiteral("History.db"))));
    loadWindow();
    window->Engine().Settings().iTimerN = 30;
    window->Engine().CmdStart();
    window->Engine().TimerProc_Timer(); // a task run
    auto *panel = Named<QLabel>(*window->statusBar(), "lbHistoryProblem");
    // The panel need not appear before the run returns, so the test keeps events going for up to
    // five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isHidden(), 5000);
    EXPECT_TRUE(panel->text().startsWith(QStringLiteral("历史记录无法写入")));
    window->show();
    // Positions mean something only after the status bar has been laid out.
    QTRY_VERIFY(panel->width() > 0);
    for (QLabel *other : window->statusBar()->findChildren<QLabel *>())
        if (other != panel && other->isVisible()) {
            EXPECT_LT(other->x(), panel->x()) << other->text().toStdString(); // the last panel
        }
    EXPECT_EQ(window->Table().iRound, 2); // the run went on
    // Stopped so that no further task run starts while the fixture is torn down.
    window->Engine().TaskTimer().stop();
}

} // namespace
