/*
 * Drives the dialogs for adding and editing a server against a real database and checks what
 * reaches the user, the store and the server table. A test opens a dialog, fills its boxes by
 * object name, puts a BoxAnswerer in place and clicks a button; it then reads the recorded message
 * boxes, the rows through m_raw, the reload count and the table's names. The answerer has to exist
 * before the click, because the message box opens while the click is being handled. EditDialogTest
 * adds two stored servers and an edit dialog already filled with the first.
 */
#include "dialogtestsupport.h"
#include "focuschain.h"
#include "namedchild.h"

#include "store/statements.h"
#include "ui/dialogs/formserver.h"
#include "ui/dialogs/formserveredit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Button = QMessageBox::StandardButton;

// Joins a row into one text, so that rows can be counted and compared as strings. In SQL a NULL in
// one column would make the whole joined text NULL. Ordering by ID keeps two readings comparable.
const QString Everything = QStringLiteral("select DisplayName||'|'||IPAddress||'|'||Port||'|'"
                                          "||PostData||'|'||ReplyData||'|'||InUse"
                                          " from ServerList order by ID");

// The dialogs over a real database: boxes are typed into, buttons clicked, message
// boxes answered, and the store read back with a connection of its own.
class ServerDialogTest : public DialogStoreTest
{
protected:
    // Shows the dialog at once, since the tests go on to check visibility and focus. The caller
    // owns it, and it is destroyed at the end of the test's scope.
    template<typename Dialog>
    std::unique_ptr<Dialog> open()
    {
        auto dialog = std::make_unique<Dialog>(loader());
        dialog->show();
        return dialog;
    }

    // Replaces the whole content of a box, whichever of the two kinds it is. The single-line kind
    // is looked up with a plain findChild because a miss is normal there; Named then looks for the
    // multi-line kind.
    static void type(QWidget &dialog, const char *box, const QString &text)
    {
        if (auto *line = dialog.findChild<QLineEdit *>(QString::fromLatin1(box)))
            line->setText(text);
        else if (auto *multi = Named<ExactTextBox>(dialog, box))
            multi->setText(text);
    }

    // Looks for QAbstractButton, so the caller need not know the exact button class. The click's
    // handlers have run when this returns, so results can be checked on the next line.
    static void click(QWidget &dialog, const char *button)
    {
        if (auto *b = Named<QAbstractButton>(dialog, button))
            b->click();
    }

    static QString state(QWidget &dialog) { return Named<QLabel>(dialog, "lb_WskState")->text(); }

    QStringList stored() { return m_raw->column(Everything); }
};

TEST_F(ServerDialogTest, AddDialogStartsWithTheDefaults)
{
    auto dialog = open<FormServer>();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("添加服务器信息"));
    const ServerFields f = dialog->Fields();
    EXPECT_EQ(f.DisplayName, QString());
    EXPECT_EQ(f.IPAddress, QString());
    EXPECT_EQ(f.Port, QStringLiteral("80"));
    EXPECT_EQ(f.PostData,
              QStringLiteral("GET / HTTP/1.1\r\nHOST:qorvinmon.example\r\n\r\n\r\nOK!\r\n"));
    EXPECT_EQ(f.ReplyData, QStringLiteral("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(f.InUse);
    // Read straight after opening, before a refresh of the status line can put an address behind
    // the caption.
    EXPECT_EQ(state(*dialog), QStringLiteral("SOCKET状态:"));
    EXPECT_EQ(Named<QLabel>(*dialog, "lb_WskState")->styleSheet(), QStringLiteral("color: red;"));
}

// One attempt to save. With an empty message the focus member is not looked at and may be null.
struct SaveCheckCase
{
    const char *name;
    QString displayName;
    QString address;
    QString message;   // empty: the save goes through
    const char *focus; // box that gets the focus after the message
};

// GoogleTest finds this through the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const SaveCheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaveCheckTest : public ServerDialogTest, public ::testing::WithParamInterface<SaveCheckCase>
{
};

TEST_P(SaveCheckTest, RefusesOnlyEmptyBoxes)
{
    const SaveCheckCase &c = GetParam();
    auto dialog = open<FormServer>();
    type(*dialog, "TextDisplayName", c.displayName);
    type(*dialog, "TextIPAddress", c.address);
    BoxAnswerer answerer;
    click(*dialog, "CmdSave");
    // Either outcome shows exactly one box. For two empty boxes this also proves that the check
    // stops at the name and does not go on to complain about the address.
    ASSERT_EQ(answerer.boxes.size(), 1u);
    const ShownBox &box = answerer.boxes.front();
    // A save that goes through ends the test here; the checks below describe a refusal.
    if (c.message.isEmpty()) {
        EXPECT_EQ(box.text, QStringLiteral("添加新服务器信息成功"));
        EXPECT_EQ(stored().size(), 1);
        return;
    }
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.title, QStringLiteral("qorvinmon"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Asks the dialog for its own focus child, which is known even when the window is not the
    // active one.
    EXPECT_EQ(dialog->focusWidget(), Named<QWidget>(*dialog, c.focus));
    EXPECT_TRUE(stored().isEmpty());
}

// "BlanksAreContent" marks the border of the rule: a name of two blanks is not empty, so it is
// saved. The lambda turns the case name into the test name, where GoogleTest wants letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Checks, SaveCheckTest,
    ::testing::Values(SaveCheckCase{"EmptyName", QString(), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("服务器名称不能为空！"), "TextDisplayName"},
                      SaveCheckCase{"EmptyAddress", QStringLiteral("web"), QString(),
                                    QStringLiteral("服务器IP地址不能为空！"), "TextIPAddress"},
                      SaveCheckCase{"BothEmptyNameFirst", QString(), QString(),
                                    QStringLiteral("服务器名称不能为空！"), "TextDisplayName"},
                      SaveCheckCase{"BlanksAreContent", QStringLiteral("  "), QStringLiteral(" "),
                                    QString(), nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Every kind of text the user may type is stored exactly and comes back exactly.
TEST_F(ServerDialogTest, StoresTextsExactlyAsTyped)
{
    // Holds what careless handling would change: blanks at both ends, both kinds of quotes, the
    // LIKE wildcards % and _, a CRLF, a lone LF, a lone CR, and a character that takes two UTF-16
    // units.
    const QString awkward =
        QStringLiteral("  it's \"quoted\" 100% a_b\r\n中文 \U0001F600\r\n\n\r  ");
    // 102400 letters, a line break and a two-unit character, 102404 UTF-16 units in all, so a cut
    // at the end would lose something visible.
    const QString large = QString(100 * 1024, u'z') + QStringLiteral("\r\n\U0001F600");
    auto dialog = open<FormServer>();
    type(*dialog, "TextDisplayName", awkward);
    type(*dialog, "TextIPAddress", QStringLiteral(" 127.0.0.1 "));
    type(*dialog, "TextPort", QStringLiteral(" 8080 "));
    type(*dialog, "TextPostData", large);
    type(*dialog, "TextReplyData", awkward);
    Named<QCheckBox>(*dialog, "CheckInUse")->setChecked(false);
    BoxAnswerer answerer;
    click(*dialog, "CmdSave");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, QStringLiteral("恭喜,添加成功"));
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(m_raw->column(QStringLiteral("select DisplayName from ServerList")),
              QStringList{awkward});
    EXPECT_EQ(m_raw->column(QStringLiteral("select ReplyData from ServerList")),
              QStringList{awkward});
    EXPECT_EQ(m_raw->column(QStringLiteral("select PostData from ServerList")), QStringList{large});
    // The address keeps its blanks, but " 8080 " must be stored as a number: typeof gives
    // "integer", and the value follows as 8080. The final 0 is the cleared check box.
    EXPECT_EQ(m_raw->column(QStringLiteral("select IPAddress||'|'||typeof(Port)||Port||'|'||InUse"
                                           " from ServerList")),
              QStringList{QStringLiteral(" 127.0.0.1 |integer8080|0")});

    // Read back into the edit dialog and saved unchanged: still the same bytes.
    const QString id = m_raw->value(QStringLiteral("select ID from ServerList")).value_or("");
    auto edit = open<FormServerEdit>();
    // The port is passed in its stored form, without the blanks typed earlier. The answerer from
    // the first save is still in scope and takes the box of this one too.
    edit->setServer(id, {awkward, QStringLiteral(" 127.0.0.1 "), QStringLiteral("8080"), large,
                         awkward, false});
    click(*edit, "CmdSave");
    EXPECT_EQ(m_raw->column(QStringLiteral("select DisplayName||PostData||ReplyData"
                                           " from ServerList")),
              QStringList{awkward + large + awkward});
}

// Two saves store two servers; the table learns of them only when the dialog is left
// with "退出", and then only of the monitored one.
TEST_F(ServerDialogTest, AddTwiceThenLeave)
{
    auto dialog = open<FormServer>();
    BoxAnswerer answerer;
    type(*dialog, "TextDisplayName", QStringLiteral("first"));
    type(*dialog, "TextIPAddress", QStringLiteral("127.0.0.1"));
    click(*dialog, "CmdSave");
    EXPECT_EQ(state(*dialog), QStringLiteral("提示：添加新服务器信息成功"));
    type(*dialog, "TextDisplayName", QStringLiteral("second"));
    Named<QCheckBox>(*dialog, "CheckInUse")->setChecked(false);
    click(*dialog, "CmdSave");
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(stored().size(), 2);
    // Two different IDs and two AddTime values that are not NULL, written next to each other: "2"
    // and "2" give "22".
    EXPECT_EQ(m_raw->column(QStringLiteral("select count(distinct ID)||count(AddTime)"
                                           " from ServerList")),
              QStringList{QStringLiteral("22")});
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(dialog->isVisible());

    // The next refresh of the status line replaces the notice.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state(*dialog).startsWith(QStringLiteral("SOCKET[IP:")); }, 2000));

    // This button triggers the single reload. "second" was saved with its check box cleared, so it
    // is in the store but not in the table.
    click(*dialog, "CmdCancel");
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(tableNames(), QStringList{QStringLiteral("first")});
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ServerDialogTest, CloseBoxAndEscapeLeaveWithoutReload)
{
    // Both dialogs are left in both ways, and the count after the loop covers the four closings
    // together. Escape is sent to a text box rather than to the dialog, so it also has to travel
    // up from there.
    for (bool escape : {false, true}) {
        auto dialog = open<FormServer>();
        if (escape)
            QTest::keyClick(Named<QWidget>(*dialog, "TextDisplayName"), Qt::Key_Escape);
        else
            dialog->close();
        EXPECT_FALSE(dialog->isVisible());
        auto edit = open<FormServerEdit>();
        if (escape)
            QTest::keyClick(Named<QWidget>(*edit, "TextPort"), Qt::Key_Escape);
        else
            edit->close();
        EXPECT_FALSE(edit->isVisible());
    }
    EXPECT_EQ(reloads, 0);
}

TEST_F(ServerDialogTest, LoadTemplateFillsOrOnlyTellsWhy)
{
    auto dialog = open<FormServer>();
    // Own texts are put in first, so that a failed lookup which emptied or overwrote the boxes
    // would be noticed.
    type(*dialog, "TextPostData", QStringLiteral("mine"));
    type(*dialog, "TextReplyData", QStringLiteral("my reply"));
    auto *port = Named<QLineEdit>(*dialog, "TextPort");

    type(*dialog, "TextPort", QStringLiteral("1"));
    click(*dialog, "CmdAuto");
    EXPECT_EQ(port->toolTip(), QStringLiteral("数据库中无该端口信息"));
    EXPECT_TRUE(QToolTip::isVisible()) << "said at once, not only on the next hover";
    EXPECT_EQ(QToolTip::text(), QStringLiteral("数据库中无该端口信息"));
    // The tooltip is shared by the whole application, so it is put away before the next lookup.
    QToolTip::hideText();
    EXPECT_EQ(dialog->Fields().PostData, QStringLiteral("mine"));
    EXPECT_EQ(dialog->Fields().ReplyData, QStringLiteral("my reply"));

    // Blanks around the number do not prevent the match.
    type(*dialog, "TextPort", QStringLiteral(" 6379 "));
    click(*dialog, "CmdAuto");
    // The expected texts are read from senddata itself, so the test does not depend on the
    // template's wording. SQL's trim(x, ' ') takes off blanks alone and leaves line breaks at the
    // ends in place.
    const auto serverType =
        m_raw->value(QStringLiteral("select ServerType from senddata where port=6379"));
    ASSERT_TRUE(serverType);
    EXPECT_EQ(port->toolTip(), QStringLiteral("端口类型[") + serverType->trimmed() + u']');
    EXPECT_EQ(dialog->Fields().PostData,
              m_raw->value(QStringLiteral("select trim(SendData, ' ') from senddata"
                                          " where port=6379")));
    EXPECT_EQ(dialog->Fields().ReplyData,
              m_raw->value(QStringLiteral("select trim(ReplyData, ' ') from senddata"
                                          " where port=6379")));

    // Text that is no number gets the same answer as a port without a template, and it replaces
    // the tooltip of the successful lookup.
    type(*dialog, "TextPort", QStringLiteral("not a port"));
    click(*dialog, "CmdAuto");
    EXPECT_EQ(port->toolTip(), QStringLiteral("数据库中无该端口信息"));
}

// Starts each test with two monitored servers. The dialog edits "web"; "other" is there to show
// that a save or a delete leaves the neighbouring row alone.
class EditDialogTest : public ServerDialogTest
{
protected:
    // The order matters: the base sets up first, the rows must exist before LoadServerList reads
    // them, and setServer needs the ID that addServer returned. The values handed to setServer
    // repeat the stored row, so the dialog starts out unchanged.
    void SetUp() override
    {
        ServerDialogTest::SetUp();
        id = addServer(QStringLiteral("web"), QStringLiteral("127.0.0.1"), QStringLiteral("80"),
                       QStringLiteral("GET /"), QStringLiteral("HTTP"), true);
        addServer(QStringLiteral("other"), QStringLiteral("127.0.0.2"), QStringLiteral("81"),
                  QString(), QString(), true);
        LoadServerList(table, connections, SelectMonitoredServers());
        dialog = open<FormServerEdit>();
        dialog->setServer(id,
                          {QStringLiteral("web"), QStringLiteral("127.0.0.1"), QStringLiteral("80"),
                           QStringLiteral("GET /"), QStringLiteral("HTTP"), true});
    }

    QString id;
    // Members of a derived class are destroyed before those of its base, so the dialog goes while
    // the fixture's inherited members still exist.
    std::unique_ptr<FormServerEdit> dialog;
};

TEST_F(EditDialogTest, CaptionShowsTheAddressOnceAfterRepaints)
{
    // Painted several times because the address must not be appended to the caption again with
    // each repaint.
    for (int i = 0; i < 5; ++i) {
        dialog->repaint();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("编辑服务器信息[127.0.0.1]"));
    // The caption follows the typed address at the next repaint, without a save.
    type(*dialog, "TextIPAddress", QStringLiteral("localhost"));
    dialog->repaint();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("编辑服务器信息[localhost]"));
}

TEST_F(EditDialogTest, SaveWithoutMonitoringReloadsWithoutTheServer)
{
    Named<QCheckBox>(*dialog, "CheckInUse")->setChecked(false);
    type(*dialog, "TextReplyData", QStringLiteral("HTTP/1.1"));
    BoxAnswerer answerer;
    click(*dialog, "CmdSave");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("保存服务器信息成功"));
    EXPECT_EQ(answerer.boxes[0].title, QStringLiteral("恭喜,编辑成功"));
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Information);
    // Saving reloads at once, unlike in the add dialog, and the server drops out of the table
    // because it is no longer monitored. Its row stays in the store.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(tableNames(), QStringList{QStringLiteral("other")});
    // The expected text is three columns run together: "HTTP/1.1", InUse "0" and AddTime "t".
    EXPECT_EQ(m_raw->value(QStringLiteral("select ReplyData||InUse||AddTime from ServerList"
                                          " where ID=?"),
                           {id.toLongLong()}),
              QStringLiteral("HTTP/1.10t"));
    EXPECT_FALSE(dialog->isVisible());
}

// A port that is not an integer is refused by the store: its failure text is shown
// under the dialog's title, nothing is written and the dialog keeps what was typed.
TEST_F(EditDialogTest, FailedSaveShowsTheStoreTextAndKeepsTheDialog)
{
    // Name and address are filled in so that the empty-box checks pass and the save gets as far as
    // the store.
    auto add = open<FormServer>();
    type(*add, "TextDisplayName", QStringLiteral("web2"));
    type(*add, "TextIPAddress", QStringLiteral("127.0.0.1"));
    const QStringList before = stored();
    const std::pair<FormServerBase *, QString> cases[] = {
        {add.get(), QStringLiteral("对不起,添加失败")},
        {dialog.get(), QStringLiteral("对不起,保存失败")},
    };
    // Both dialogs are handled through their common base. The answerer is made anew in each round,
    // so its list starts empty and the count of one holds for each dialog.
    for (const auto &[form, title] : cases) {
        type(*form, "TextPort", QStringLiteral("80a"));
        BoxAnswerer answerer;
        click(*form, "CmdSave");
        ASSERT_EQ(answerer.boxes.size(), 1u) << title.toStdString();
        const ShownBox &box = answerer.boxes[0];
        EXPECT_EQ(box.title, title);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("数据库操作失败:")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("\r\n错误描述:")));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Fields().Port, QStringLiteral("80a"));
    }
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(reloads, 0);
}

TEST_F(EditDialogTest, DeleteAsksFirst)
{
    {
        // The inner block ends this answerer before the one that says Ok is made.
        BoxAnswerer answerer({Button::Cancel});
        click(*dialog, "CmdDel");
        ASSERT_EQ(answerer.boxes.size(), 1u);
        const ShownBox &box = answerer.boxes[0];
        EXPECT_EQ(box.title, QStringLiteral("确认？"));
        EXPECT_EQ(box.text, QStringLiteral("确定删除该服务器信息?\n删除后无法恢复!"));
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    // After Cancel, store, table and dialog must be as before; otherwise the second half would not
    // start from two servers.
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(dialog->isVisible());

    BoxAnswerer answerer({Button::Ok});
    click(*dialog, "CmdDel");
    EXPECT_EQ(m_raw->column(QStringLiteral("select DisplayName from ServerList")),
              QStringList{QStringLiteral("other")});
    EXPECT_EQ(tableNames(), QStringList{QStringLiteral("other")});
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(EditDialogTest, TabGoesFromTopToBottom)
{
    // The stops that both dialogs share, in order. The edit dialog has CmdDel between CmdSave and
    // CmdCancel; the add dialog has no such stop.
    const QStringList fields{"TextDisplayName", "TextIPAddress", "TextPort",
                             "CmdAuto",         "TextPostData",  "TextReplyData",
                             "CheckInUse",      "CmdTest",       "CmdSave"};
    EXPECT_EQ(TabOrder(*dialog, Named<QWidget>(*dialog, "TextDisplayName")),
              fields + QStringList({"CmdDel", "CmdCancel"}));
    auto add = open<FormServer>();
    EXPECT_EQ(TabOrder(*add, Named<QWidget>(*add, "TextDisplayName")),
              fields + QStringList{"CmdCancel"});
}

TEST_F(EditDialogTest, LeavingDoesNotReload)
{
    // The same button in the add dialog does reload, because there the saves before it have not
    // yet reached the table. Here a save has already done so itself.
    click(*dialog, "CmdCancel");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(reloads, 0);
}

// Each box is announced by its label, and Alt with the label's letter reaches it.
TEST_F(ServerDialogTest, LabelsNameTheirBoxes)
{
    // The label is the name a screen reader gets for the box; the key is the letter pressed
    // together with Alt.
    struct LabelCase
    {
        const char *box;
        QString label;
        Qt::Key key;
    };
    const LabelCase cases[] = {
        {"TextDisplayName", QStringLiteral("服务器名:"), Qt::Key_N},
        {"TextIPAddress", QStringLiteral("I   P地址:"), Qt::Key_I},
        {"TextPort", QStringLiteral("目标端口:"), Qt::Key_P},
        {"TextPostData", QStringLiteral("发送数据:"), Qt::Key_S},
        {"TextReplyData", QStringLiteral("响应数据:"), Qt::Key_R},
    };
    auto dialog = open<FormServerEdit>();
    // Shortcuts and QApplication::focusWidget() depend on an active window, so the test waits for
    // that before it sends keys.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    for (const LabelCase &c : cases) {
        auto *box = Named<QWidget>(*dialog, c.box);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.label) << c.box;
        // Sent to the dialog and not to the box, so the focus can get there only through the
        // shortcut.
        QTest::keyClick(dialog.get(), c.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), box) << c.box;
    }
}

} // namespace
