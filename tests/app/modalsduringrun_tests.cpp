// A modal window or message box asked for while a task run lets events run opens only
// once the run has ended, so the run goes on probing its rows instead of waiting for the
// user to close the window. Each modal entry point is asked for at the run's first chance
// to let events run, over servers that accept connections and never answer.

#include "namedchild.h"
#include "readonlyfile.h"
#include "recordingstarter.h"
#include "scriptedserver.h"
#include "serverlistfolder.h"

#include "app/formmain.h"
#include "store/moduledb.h"
#include "table/timestamp.h"
#include "ui/dialogs/formserverfields.h"
#include "ui/dialogs/frmabout.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

constexpr int SilentRows = 3;

// The first modal window of the kind looked for, as it was when it opened.
struct SeenModal
{
    QString name;  // its object name
    QString title; // its window title
    bool duringRun = false;
    int rowsProbed = 0; // rows of the run whose probe had started
};

// The main window over a real database whose monitored servers all point at one silent
// loopback server, with monitoring on and the ticks left to the test.
class ModalsDuringRunTest : public EmptyServerListTest
{
protected:
    void SetUp() override
    {
        EmptyServerListTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int i = 1; i <= SilentRows; ++i)
            ASSERT_EQ(raw->exec(QStringLiteral("insert into ServerList (DisplayName, IPAddress, "
                                               "Port, PostData, ReplyData, AddTime, InUse) values "
                                               "(?, '127.0.0.1', ?, 'GET /', 'HTTP', 't', 1)"),
                                {QStringLiteral("silent%1").arg(i), int(silent.port())}),
                      QString());
        loadWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->Table().RowCount(), SilentRows);
        // The row commands act on the current row.
        Named<ResultList>(*window, "LstResult")->setCurrentIndex(window->Model().index(0, 0));
        MonitorEngine &engine = window->Engine();
        engine.Settings().iReplyLim = 32767;
        engine.Settings().iPingLim = 32767;
        engine.TaskTimer().setInterval(std::chrono::hours(24));
        engine.CmdStart();
    }
    void TearDown() override
    {
        if (window)
            window->Engine().TaskTimer().stop();
        EmptyServerListTest::TearDown();
    }

    int rowsProbed() const
    {
        int probed = 0;
        for (int i = 1; i <= window->Table().RowCount(); ++i)
            probed += IsPendingStamp(window->Table().CellText(i, Column::ReplyTime).value_or(""));
        return probed;
    }

    // Runs a task with `request` made in its middle and returns the first modal window
    // named `name` (any message box when empty) that opened, which is closed at once: a
    // box with the button `answer`.
    std::optional<SeenModal> askDuringRun(const std::function<void()> &request, const QString &name,
                                          QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        MonitorEngine &engine = window->Engine();
        std::optional<SeenModal> seen;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (seen || !modal || (name.isEmpty() ? !box : modal->objectName() != name))
                return;
            seen = SeenModal{modal->objectName(), modal->windowTitle(), engine.TaskRunInProgress(),
                             rowsProbed()};
            if (QAbstractButton *button = box ? box->button(answer) : nullptr)
                button->click();
            else
                modal->close();
        });
        watcher.start(1);
        bool askedDuringRun = false;
        const QObject scope; // nothing of this call fires after it
        QTimer::singleShot(0, &scope, [&] {
            askedDuringRun = engine.TaskRunInProgress();
            request();
        });
        engine.RunTaskAtNextTick();
        engine.TimerProc_Timer();
        EXPECT_TRUE(askedDuringRun) << "the request came in the middle of the run";
        // A window that never opens fails the caller's checks.
        static_cast<void>(QTest::qWaitFor([&] { return seen.has_value(); }, 5000));
        return seen;
    }

    // Opens the dialog named `dialog` by `open`, and inside it asks for a message box by
    // `request` during a run; the dialog is closed afterwards.
    std::optional<SeenModal> askInDialogDuringRun(const std::function<void()> &open,
                                                  const QString &dialog,
                                                  const std::function<void(QWidget &)> &request,
                                                  QMessageBox::StandardButton answer)
    {
        std::optional<SeenModal> seen;
        bool done = false;
        const QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == dialog) {
                seen = askDuringRun([&] { request(*modal); }, QString(), answer);
                modal->close();
            }
            done = true;
        });
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        return seen;
    }

    void expectOpenedAfterTheRun(const std::optional<SeenModal> &seen, const QString &name)
    {
        ASSERT_TRUE(seen.has_value()) << "it never opened";
        EXPECT_EQ(seen->name, name);
        EXPECT_FALSE(seen->duringRun) << "it opened inside the run";
        EXPECT_EQ(seen->rowsProbed, SilentRows) << "the run waited for it";
    }

    ScriptedServer silent{ScriptedServer::Behaviour::Silent};
};

// The commands of the main window that open a modal window.
struct WindowCommand
{
    const char *name;
    const char *control; // a button or a menu entry
    const char *opens;
};

void PrintTo(const WindowCommand &c, std::ostream *os)
{
    *os << c.name;
}

const WindowCommand WindowCommands[] = {
    {"AboutBox", "Menu_About", "frmAbout"},
    {"AddServer", "CmdServer", "FormServer"},
    {"AddServerFromTheMenu", "Menu_AddServer", "FormServer"},
    {"Find", "CmdFind", "FormFind"},
    {"ServerInfo", "Menu_InfoServer", "FormInfo"},
    {"ServerEdit", "Menu_EditServer", "FormServerEdit"},
    {"Setup", "CmdSetup", "FormSetup"},
    {"SetupFromTheTrayMenu", "Menu_Setup", "FormSetup"},
    {"ExportServers", "Menu_ExportServers", "FileDialogExportServers"},
    {"ImportServers", "Menu_ImportServers", "FileDialogImportServers"},
};

class WindowCommandDuringRunTest : public ModalsDuringRunTest,
                                   public ::testing::WithParamInterface<WindowCommand>
{
};

TEST_P(WindowCommandDuringRunTest, OpensOnlyAfterTheRun)
{
    const WindowCommand &c = GetParam();
    const auto seen = askDuringRun(
        [&] {
            if (auto *button = window->findChild<QPushButton *>(QString::fromLatin1(c.control)))
                button->click();
            else
                Named<QAction>(*window, c.control)->trigger();
        },
        QString::fromLatin1(c.opens));
    expectOpenedAfterTheRun(seen, QString::fromLatin1(c.opens));
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowCommandDuringRunTest, ::testing::ValuesIn(WindowCommands),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModalsDuringRunTest, FailedTickBoxOpensOnlyAfterTheRun)
{
    ReadOnlyFile readOnly(dbPath());
    if (!readOnly.Ready())
        GTEST_SKIP() << "this process cannot make a file read-only";
    const auto seen = askDuringRun(
        [&] {
            window->Model().setData(window->Model().index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        },
        QString());
    expectOpenedAfterTheRun(seen, QString());
    EXPECT_EQ(seen->title, QStringLiteral("对不起,更改状态失败"));
}

// The boxes that a click inside an open dialog raises, while a run goes on under the
// dialog's own event loop.
TEST_F(ModalsDuringRunTest, BoxesOfTheServerDialogsOpenOnlyAfterTheRun)
{
    const auto emptyName =
        askInDialogDuringRun([&] { window->ShowAddServer(); }, QStringLiteral("FormServer"),
                             [](QWidget &dialog) {
                                 Named<QLineEdit>(dialog, "TextDisplayName")->clear();
                                 Named<QPushButton>(dialog, "CmdSave")->click();
                             },
                             QMessageBox::Ok);
    expectOpenedAfterTheRun(emptyName, QString());
    EXPECT_EQ(emptyName->title, QString::fromUtf16(ProgramTitle));

    const auto deletion =
        askInDialogDuringRun([&] { window->ShowServerEdit(1); }, QStringLiteral("FormServerEdit"),
                             [](QWidget &dialog) { Named<QPushButton>(dialog, "CmdDel")->click(); },
                             QMessageBox::Cancel);
    expectOpenedAfterTheRun(deletion, QString());
    EXPECT_EQ(deletion->title, QStringLiteral("确认？"));
    EXPECT_EQ(raw->value(QStringLiteral("select count(*) from ServerList")),
              QString::number(SilentRows))
        << "the deletion was cancelled";
}

TEST_F(ModalsDuringRunTest, FailedSaveOfTheSettingsOpensOnlyAfterTheRun)
{
    const auto seen = askInDialogDuringRun(
        [&] { Named<QPushButton>(*window, "CmdSetup")->click(); }, QStringLiteral("FormSetup"),
        [](QWidget &dialog) {
            Named<QLineEdit>(dialog, "TextTimerN")->setText(QStringLiteral("soon"));
            Named<QPushButton>(dialog, "CmdSave")->click();
        },
        QMessageBox::Ok);
    expectOpenedAfterTheRun(seen, QStringLiteral("SaveFailedBox"));
}

TEST_F(ModalsDuringRunTest, UnavailableSystemInformationOpensOnlyAfterTheRun)
{
    RecordingStarter starter; // provides no program
    frmAbout about(window.get());
    about.setProgramStarter(starter);
    const auto seen = askInDialogDuringRun(
        [&] { about.exec(); }, QStringLiteral("frmAbout"),
        [](QWidget &dialog) { Named<QPushButton>(dialog, "cmdSysInfo")->click(); },
        QMessageBox::Ok);
    expectOpenedAfterTheRun(seen, QString());
    EXPECT_EQ(seen->title, frmAbout::applicationTitle());
    EXPECT_TRUE(starter.started.empty());
}

} // namespace
