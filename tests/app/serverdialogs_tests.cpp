/*
 * Opens the add, search, edit and detail dialogs from the main window's buttons, menus and list,
 * and checks what they show and what they leave in the table and the database. A modal dialog
 * holds up the call that opens it, so onModal schedules its action first and lets it run inside
 * the dialog's event loop. Statements sent through raw seed the database, change it behind the
 * window's back and read the result. Tests that expect message boxes create a BoxAnswerer before
 * the step that raises them, or the box would wait for a user.
 */
#include "messageboxanswerer.h"
#include "namedchild.h"
#include "serverlistfolder.h"

#include "app/formmain.h"
#include "store/moduledb.h"
#include "store/statements.h"
#include "ui/dialogs/formserverfields.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The main window over a real database in a temporary program folder, with two
// servers: one monitored, one not.
class ServerDialogsTest : public EmptyServerListTest
{
protected:
    // The rows go in before loadWindow, so the first load finds them. That load lists monitored
    // servers only, so a test starts with "web" alone in the table, and "spare" appears after
    // Menu_All_Click or a search.
    void SetUp() override
    {
        EmptyServerListTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // exec gives back an error text, and an empty one means success.
        ASSERT_EQ(raw->exec(QStringLiteral(
                      "insert into ServerList (DisplayName, IPAddress, Port, PostData, ReplyData,"
                      " AddTime, InUse) values ('web', '127.0.0.1', 80, 'GET /', 'HTTP', 't', 1),"
                      " ('spare', '127.0.0.2', 81, 'PING', 'PONG', 't', 0)")),
                  QString());
        loadWindow();
    }

    // Runs `act` on the modal dialog that `open` shows; the dialog must close in it.
    bool onModal(const char *name, const std::function<void()> &open,
                 const std::function<void(QWidget &)> &act)
    {
        // Stays false when no dialog appears or when its object name is another one, so callers
        // can also use the result to show that nothing opened.
        bool seen = false;
        // Bound to this call: when `open` shows nothing, the check must not fire later,
        // inside another dialog.
        const QObject scope;
        // Must be set before open() is called, because open() does not return until the dialog is
        // closed. The zero timeout fires once the dialog's own event loop runs.
        QTimer::singleShot(0, &scope, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == QLatin1String(name)) {
                seen = true;
                act(*modal);
            }
            // Closes a dialog that the action left open, or one with an unexpected name, since
            // open() would otherwise never return. The pointer is compared with the active modal
            // widget before it is used, because the action may already have closed the dialog.
            if (QApplication::activeModalWidget() == modal && modal)
                modal->close();
        });
        open();
        return seen;
    }
};

TEST_F(ServerDialogsTest, ButtonsOpenTheAddAndSearchDialogs)
{
    auto *add = Named<QPushButton>(*window, "CmdServer");
    auto *find = Named<QPushButton>(*window, "CmdFind");
    ASSERT_TRUE(add->isEnabled());
    ASSERT_TRUE(find->isEnabled());
    EXPECT_TRUE(onModal(
        "FormServer", [&] { add->click(); },
        [](QWidget &dialog) { Named<QPushButton>(dialog, "CmdCancel")->click(); }));
    // Cancelling the add dialog must leave the table as it was.
    EXPECT_EQ(names(*window), QStringList{QStringLiteral("web")});

    EXPECT_TRUE(onModal(
        "FormFind", [&] { find->click(); },
        [](QWidget &dialog) {
            // The upper-case keyword has to find "spare", so the search ignores case, and it also
            // reaches a server that the first load left out.
            Named<QLineEdit>(dialog, "TextKeyword")->setText(QStringLiteral("SPA"));
            Named<QPushButton>(dialog, "CmdFind")->click();
        }));
    EXPECT_EQ(names(*window), QStringList{QStringLiteral("spare")});
    // The found row shows the stored InUse of 0 as a cleared box.
    EXPECT_EQ(window->Table().IsTicked(1), false);
}

// The edit dialog is filled from the row and keeps its own copies: a table that
// changes while it is open does not change what it saves, or for which server.
TEST_F(ServerDialogsTest, EditDialogFilledFromTheRowAndSavesItsOwnCopy)
{
    // Loads both servers, which puts "spare" at position 2.
    window->Menu_All_Click();
    // Read now, because the reload inside the dialog removes this row from the table.
    const QString spareId = window->Table().CellText(2, Column::ID).value_or(QString());
    BoxAnswerer answerer;
    EXPECT_TRUE(onModal(
        "FormServerEdit", [&] { window->ShowServerEdit(2); },
        [&](QWidget &dialog) {
            EXPECT_EQ(Named<QLabel>(dialog, "lbID")->text(), spareId);
            EXPECT_EQ(Named<QLineEdit>(dialog, "TextDisplayName")->text(), QStringLiteral("spare"));
            EXPECT_EQ(Named<QLineEdit>(dialog, "TextPort")->text(), QStringLiteral("81"));
            EXPECT_EQ(Named<ExactTextBox>(dialog, "TextPostData")->Text(), QStringLiteral("PING"));
            EXPECT_EQ(Named<ExactTextBox>(dialog, "TextReplyData")->Text(), QStringLiteral("PONG"));
            EXPECT_FALSE(Named<QCheckBox>(dialog, "CheckInUse")->isChecked());
            // This load lists monitored servers only, so position 2 no longer exists when the save
            // runs. The dialog has to use the ID it took when it opened.
            window->CmdLoad_Click(); // the table changes under the open dialog
            Named<QCheckBox>(dialog, "CheckInUse")->setChecked(true);
            Named<QPushButton>(dialog, "CmdSave")->click();
        }));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("保存服务器信息成功"));
    // Name and flag are joined into one text: "web1" is unchanged, and "spare1" shows that the
    // flag went from 0 to 1 on the right server.
    EXPECT_EQ(raw->column(QStringLiteral("select DisplayName||InUse from ServerList order by ID")),
              QStringList({QStringLiteral("web1"), QStringLiteral("spare1")}));
    // The reload under the dialog had left only "web", so seeing both names means the table was
    // refreshed after the save, now with "spare" among the monitored servers.
    EXPECT_EQ(names(*window), QStringList({QStringLiteral("web"), QStringLiteral("spare")}));
}

TEST_F(ServerDialogsTest, DetailDialogShowsTheReceivedDataAndChangesNothing)
{
    MonitorTable &table = window->Table();
    // The received data sits in the cell's tooltip. It differs from the stored reply text "HTTP",
    // so the check below can tell which of the two the dialog shows.
    table.SetCellToolTip(1, Column::ReplyData, QStringLiteral("HTTP/1.1 200 OK\r\nreceived"));
    EXPECT_TRUE(onModal(
        "FormInfo", [&] { window->ShowServerInfo(1); },
        [&](QWidget &dialog) {
            EXPECT_EQ(Named<QLineEdit>(dialog, "TextDisplayName")->text(), QStringLiteral("web"));
            EXPECT_EQ(Named<QLineEdit>(dialog, "TextIPAddress")->text(),
                      QStringLiteral("127.0.0.1"));
            EXPECT_EQ(Named<QLineEdit>(dialog, "TextPort")->text(), QStringLiteral("80"));
            EXPECT_EQ(Named<ExactTextBox>(dialog, "TextPostData")->Text(), QStringLiteral("GET /"));
            // The comparison includes the CR LF pair, so a text box that normalised line ends
            // would fail here.
            EXPECT_EQ(Named<ExactTextBox>(dialog, "TextReplyData")->Text(),
                      QStringLiteral("HTTP/1.1 200 OK\r\nreceived"));
            // Types a new port and then cancels; neither the cell nor the stored row may take it
            // over.
            Named<QLineEdit>(dialog, "TextPort")->setText(QStringLiteral("8080"));
            Named<QPushButton>(dialog, "CmdCancel")->click();
        }));
    EXPECT_EQ(table.CellText(1, Column::Port), QStringLiteral("80"));
    EXPECT_EQ(raw->value(QStringLiteral("select Port from ServerList where DisplayName='web'")),
              QStringLiteral("80"));
}

// The server menu and the list open the dialogs for the current row.
TEST_F(ServerDialogsTest, ServerMenuAndListOpenTheDialogsForTheCurrentRow)
{
    window->Menu_All_Click();
    auto *list = Named<ResultList>(*window, "LstResult");
    // Model row 1 is position 2, the "spare" server, so a command that fell back to the first row
    // would show "web" instead.
    list->setCurrentIndex(window->Model().index(1, 0));
    ASSERT_EQ(list->selectedPosition(), 2);
    // Works for the detail, edit and add dialogs alike, as each has a field with this object name.
    auto nameIn = [](QWidget &dialog) {
        return Named<QLineEdit>(dialog, "TextDisplayName")->text();
    };
    struct Case
    {
        const char *command;
        const char *dialog;
        QString name;
    };
    const Case cases[] = {
        {"Menu_InfoServer", "FormInfo", QStringLiteral("spare")},
        {"Menu_EditServer", "FormServerEdit", QStringLiteral("spare")},
        {"Menu_AddServer", "FormServer", QString()},
    };
    // The action only reads the name and leaves the dialog open; onModal closes it afterwards. For
    // the add dialog the expected name is empty, which is also the starting value of shown, so
    // there it is the result of onModal that proves the dialog opened.
    for (const Case &c : cases) {
        QString shown;
        EXPECT_TRUE(onModal(
            c.dialog, [&] { Named<QAction>(*window, c.command)->trigger(); },
            [&](QWidget &dialog) { shown = nameIn(dialog); }))
            << c.command;
        EXPECT_EQ(shown, c.name) << c.command;
    }
    EXPECT_TRUE(onModal(
        "FormFind", [&] { Named<QAction>(*window, "Menu_Find")->trigger(); }, [](QWidget &) {}));
    QString shown;
    EXPECT_TRUE(onModal(
        "FormInfo", [&] { QTest::keyClick(list, Qt::Key_Return); },
        [&](QWidget &dialog) { shown = nameIn(dialog); }));
    EXPECT_EQ(shown, QStringLiteral("spare"));
}

// The items that act on a row are offered only while a row is current, in the menu bar
// and the list's menu alike (one menu).
TEST_F(ServerDialogsTest, RowItemsNeedACurrentRow)
{
    const char *rowItems[] = {"Menu_InfoServer", "Menu_History", "Menu_EditServer",
                              "Menu_TelnetTest", "Menu_PingTest"};
    // Collects the names in the order of rowItems, so the result can be compared directly with the
    // full list below.
    const auto enabledItems = [&] {
        QStringList enabled;
        for (const char *name : rowItems)
            if (Named<QAction>(*window, name)->isEnabled())
                enabled << QString::fromLatin1(name);
        return enabled;
    };
    const QStringList all = {QStringLiteral("Menu_InfoServer"), QStringLiteral("Menu_History"),
                             QStringLiteral("Menu_EditServer"), QStringLiteral("Menu_TelnetTest"),
                             QStringLiteral("Menu_PingTest")};
    auto *list = Named<ResultList>(*window, "LstResult");
    ASSERT_EQ(window->Table().RowCount(), 1);
    ASSERT_FALSE(list->selectedPosition());
    EXPECT_EQ(enabledItems(), QStringList()) << "rows, but none current";
    EXPECT_TRUE(Named<QAction>(*window, "Menu_AddServer")->isEnabled());
    EXPECT_TRUE(Named<QAction>(*window, "Menu_Find")->isEnabled());
    // Triggering a disabled QAction does nothing, so no dialog appears, onModal returns false, and
    // its pending timer is dropped with the scope object.
    EXPECT_FALSE(onModal(
        "FormServerEdit", [&] { Named<QAction>(*window, "Menu_EditServer")->trigger(); },
        [](QWidget &) {}));

    list->setCurrentIndex(window->Model().index(0, 0));
    EXPECT_EQ(enabledItems(), all);
    window->Menu_All_Click(); // a reload leaves no row current
    ASSERT_FALSE(list->selectedPosition());
    EXPECT_EQ(enabledItems(), QStringList());
}

// A save or delete of a server that another program removed meanwhile changes no row:
// the failure box says so and the dialog stays open.
TEST_F(ServerDialogsTest, EditAndDeleteOfAServerThatIsGoneFail)
{
    struct Case
    {
        const char *name;
        const char *button;
        // One answer for each expected box, in order. A save raises only the failure box, while a
        // delete first asks its question, so it needs two.
        std::deque<QMessageBox::StandardButton> answers;
        QString title;
    };
    const Case cases[] = {
        {"save", "CmdSave", {QMessageBox::Ok}, QStringLiteral("对不起,保存失败")},
        {"delete", "CmdDel", {QMessageBox::Ok, QMessageBox::Ok}, QStringLiteral("对不起,删除失败")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Picks up the "web" row that the previous round inserted again, so the dialog opens on a
        // server that exists at that moment.
        window->CmdLoad_Click();
        ASSERT_EQ(window->Table().RowCount(), 1);
        BoxAnswerer answerer(c.answers);
        bool stayedOpen = false;
        EXPECT_TRUE(onModal(
            "FormServerEdit", [&] { window->ShowServerEdit(1); },
            [&](QWidget &dialog) {
                // Removes the server while its dialog is open, so the save or delete that follows
                // matches no row. A failed ASSERT here leaves only this lambda, not the test.
                ASSERT_EQ(raw->exec(QStringLiteral("delete from ServerList where inuse=1")),
                          QString());
                Named<QPushButton>(dialog, c.button)->click();
                // Has to be read here, because onModal closes the dialog as soon as this action
                // returns.
                stayedOpen = dialog.isVisible();
            }));
        EXPECT_TRUE(stayedOpen);
        ASSERT_FALSE(answerer.boxes.empty());
        // The last box is the failure in both cases; for the delete, the first one is the
        // question.
        const ShownBox &failure = answerer.boxes.back();
        EXPECT_EQ(failure.title, c.title);
        EXPECT_EQ(failure.icon, QMessageBox::Critical);
        EXPECT_TRUE(
            failure.text.endsWith(QStringLiteral("错误描述:") + ModuleDB::NoServerChangedText))
            << failure.text.toStdString();
        EXPECT_EQ(raw->column(QStringLiteral("select DisplayName from ServerList")),
                  QStringList{QStringLiteral("spare")});
        // Restores "web" as a monitored server for the next round.
        ASSERT_EQ(raw->exec(QStringLiteral("insert into ServerList (DisplayName, IPAddress, Port,"
                                           " InUse) values ('web', '127.0.0.1', 80, 1)")),
                  QString());
    }
}

// A port no server can have is refused on save, by the add and the edit dialog alike,
// and nothing is written.
TEST_F(ServerDialogsTest, SavingAPortOutsideTheRangeShowsTheFailure)
{
    struct Case
    {
        const char *dialog;
        std::function<void()> open;
        QString title;
    };
    const Case dialogs[] = {
        {"FormServer", [&] { window->ShowAddServer(); }, QStringLiteral("对不起,添加失败")},
        {"FormServerEdit", [&] { window->ShowServerEdit(1); }, QStringLiteral("对不起,保存失败")},
    };
    // A snapshot of ID, name and port for every row. Comparing it after each attempt catches an
    // added row as well as a changed one.
    const QString before = raw->column(QStringLiteral("select quote(ID)||DisplayName||Port from"
                                                      " ServerList order by ID"))
                               .join(u'\n');
    for (const Case &c : dialogs) {
        // One value on each side of the allowed range of 1 to 65535.
        for (const QString &port : {QStringLiteral("0"), QStringLiteral("70000")}) {
            SCOPED_TRACE(std::string(c.dialog) + " port " + port.toStdString());
            BoxAnswerer answerer;
            // Both dialogs use the same object names for these fields and the save button, so one
            // action serves both. A refused save leaves the closing to onModal.
            EXPECT_TRUE(onModal(c.dialog, c.open, [&](QWidget &dialog) {
                Named<QLineEdit>(dialog, "TextDisplayName")->setText(QStringLiteral("new"));
                Named<QLineEdit>(dialog, "TextIPAddress")->setText(QStringLiteral("127.0.0.9"));
                Named<QLineEdit>(dialog, "TextPort")->setText(port);
                Named<QPushButton>(dialog, "CmdSave")->click();
            }));
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_EQ(answerer.boxes[0].title, c.title);
            EXPECT_TRUE(answerer.boxes[0].text.endsWith(u"端口必须在1到65535之间"))
                << answerer.boxes[0].text.toStdString();
            EXPECT_EQ(raw->column(QStringLiteral("select quote(ID)||DisplayName||Port from"
                                                 " ServerList order by ID"))
                          .join(u'\n'),
                      before);
        }
    }
}

TEST_F(ServerDialogsTest, RowDialogsNeedRows)
{
    window->Menu_NoUse_Click();
    // Empties the table whatever the load brought in, so position 1 refers to no row and neither
    // call may open a dialog.
    window->Table().ClearRows();
    EXPECT_FALSE(onModal(
        "FormInfo", [&] { window->ShowServerInfo(1); }, [](QWidget &) {}));
    EXPECT_FALSE(onModal(
        "FormServerEdit", [&] { window->ShowServerEdit(1); }, [](QWidget &) {}));
}

} // namespace
