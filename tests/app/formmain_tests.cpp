#include "app/formloading.h"
#include "app/formmain.h"
#include "config/twips.h"
#include "ui/dialogs/formsetup.h"
#include "ui/menutools/modulehttp.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/tray/traydata.h"
#include "ui/tray/trayimages.h"
#include "ui/tray/traymessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include "loadedmainwindow.h"
#include "namedchild.h"
#include <memory>

namespace {

class FormMainTest : public ::testing::Test
{
protected:
    void writeIni(const QByteArray &content)
    {
        ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"), content));
    }

    QByteArray readIni() const { return folder.IniBytes(); }

    // A loaded main window whose exit does not end the test process.
    std::unique_ptr<FormMain> loadedWindow()
    {
        return LoadMainWindow([this] { ++processEnds; });
    }

    // Exits as the button does, then destroys the window and empties the caller's pointer.
    // Whatever a test needs from the window, such as its DPI, has to be read before this call.
    void exitWindow(std::unique_ptr<FormMain> &window)
    {
        window->CmdExit_Click();
        EXPECT_FALSE(window->isVisible());
        window.reset();
    }

    ProgramFolder folder;
    int processEnds = 0;
};

TEST_F(FormMainTest, ShowsTheVersionedCaptionColumnsPanelsAndButtons)
{
    auto window = loadedWindow();
    const QString caption = QStringLiteral("Qorvin服务器监控[Yelmar工作室][版本:1.0.0]");
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(window->Engine().Caption(), caption);
    EXPECT_TRUE(window->Engine().Tips().startsWith(
        QStringLiteral("服务器监控系统\r\n版本:1.0.0\r\n[作者:")));
    EXPECT_TRUE(window->Engine().Tips().endsWith(u']'));

    const QStringList captions = {"启用",     "服务器名称", "IP地址",          "端口",
                                  "状态",     "SOCKET时间", "SOCKET错误",      "Ping延时",
                                  "Ping错误", "Ping明细",   "WinSock发送数据", "正确应答数据",
                                  "入库时间"};
    // Fatal, because the loop below relies on 13 columns. The model counts them from 0, while
    // ColumnTwips and the LSTRESULT keys count from 1.
    ASSERT_EQ(window->Model().columnCount(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(window->Model().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(),
                  captions[i]);

    EXPECT_EQ(window->PanelText(2), QStringLiteral("SOCKET回应:0/0"));
    EXPECT_EQ(window->PanelText(3), QStringLiteral("任务等待开始"));
    EXPECT_EQ(window->PanelText(4), QStringLiteral("SOCKET异常:0"));
    EXPECT_EQ(window->PanelText(5), QStringLiteral("Ping异常:0"));

    EXPECT_EQ(Named<QPushButton>(*window, "CmdLoad")->text(), QStringLiteral("监控列表"));
    EXPECT_EQ(Named<QPushButton>(*window, "CmdListErr")->text(), QStringLiteral("异常服务器"));
    EXPECT_EQ(Named<QPushButton>(*window, "CmdStart")->text(), QStringLiteral("开始监控"));
    EXPECT_EQ(Named<QPushButton>(*window, "CmdExit")->text(), QStringLiteral("退出系统"));
    EXPECT_FALSE(window->TimerTrayFlash.isActive());
    EXPECT_FALSE(window->Engine().TaskTimer().isActive()) << "monitoring waits for the user";
}

TEST_F(FormMainTest, WithoutASettingsFileUsesDefaultsAndExitWritesTwips)
{
    auto window = loadedWindow();
    EXPECT_EQ(window->size(), QSize(800, 600));
    const MonitorSettings &s = window->Engine().Settings();
    EXPECT_EQ(s.iTimerN, 30);
    EXPECT_EQ(s.iReplyLim, 5);
    EXPECT_EQ(s.iPingLim, 5);
    EXPECT_EQ(s.bPlaySnd, 1);
    EXPECT_EQ(s.iTimeOut, 10000);
    for (int i = 1; i <= 13; ++i)
        EXPECT_EQ(window->ColumnTwips(i), 1000);

    // Read while the window still exists; exitWindow destroys it.
    const double tppX = TwipsPerPixel(window->logicalDpiX());
    const double tppY = TwipsPerPixel(window->logicalDpiY());
    exitWindow(window);
    EXPECT_EQ(processEnds, 1);
    const QByteArray ini = readIni();
    // The line end is part of the match, so a longer number that merely starts with these digits
    // does not pass. At 96 DPI a pixel is 15 twips, which makes the height 600 * 15 = 9000 and the
    // width 12000.
    EXPECT_TRUE(ini.contains("MAINHEIGHT=" + QByteArray::number(qRound(600 * tppY)) + '\n')
                || ini.contains("MAINHEIGHT=" + QByteArray::number(qRound(600 * tppY)) + '\r'))
        << ini.toStdString();
    EXPECT_TRUE(ini.contains("MAINWIDTH=" + QByteArray::number(qRound(800 * tppX))));
    // Column widths are written with a space after the equals sign, the window's sizes without
    // one.
    for (int i = 1; i <= 13; ++i)
        EXPECT_TRUE(ini.contains("LSTRESULT" + QByteArray::number(i) + "= 1000")) << i;
}

TEST_F(FormMainTest, MaximizedExitKeepsTheSizeButStoresResizedColumns)
{
    writeIni("[SETTING]\r\nMAINHEIGHT=5000\r\nMAINWIDTH=7000\r\n");
    auto window = loadedWindow();
    // Section 2 counts from 0, so this is the column stored as LSTRESULT3; at 96 DPI its 100
    // pixels become 1500 twips.
    Named<QTreeView>(*window, "LstResult")->header()->resizeSection(2, 100);
    window->setWindowState(Qt::WindowMaximized);
    const double tppX = TwipsPerPixel(window->logicalDpiX());
    exitWindow(window);
    const QByteArray ini = readIni();
    // The sizes from the file survive, because a maximized window's size is not stored.
    EXPECT_TRUE(ini.contains("MAINHEIGHT=5000\r\n"));
    EXPECT_TRUE(ini.contains("MAINWIDTH=7000\r\n"));
    EXPECT_TRUE(ini.contains("LSTRESULT3= " + QByteArray::number(qRound(100 * tppX))))
        << ini.toStdString();
    // A column nobody resized is written too, with its design width.
    EXPECT_TRUE(ini.contains("LSTRESULT1= 1000"));
}

TEST_F(FormMainTest, ACellDrawsOnlyTheStartOfAVeryLongText)
{
    auto window = loadedWindow();
    const int i = window->Table().AppendRow(QStringLiteral("1"), true);
    const QString flood(64 * 1024, u'x');
    window->Table().SetCellText(i, Column::Status, flood);
    // Table rows and column positions count from 1 and model indexes from 0, hence both
    // subtractions.
    const QModelIndex status = window->Model().index(i - 1, ColumnPosition(Column::Status) - 1);
    const QString shown = window->Model().data(status, Qt::DisplayRole).toString();
    EXPECT_EQ(shown, flood.left(MonitorTableModel::MaxDisplayedChars));
    EXPECT_EQ(window->Table().CellText(i, Column::Status), flood) << "the table keeps it all";

    // A short text put in the place of the long one is shown whole.
    window->Table().SetCellText(i, Column::Status, QStringLiteral("正在尝试连接服务器"));
    EXPECT_EQ(window->Model().data(status, Qt::DisplayRole).toString(),
              QStringLiteral("正在尝试连接服务器"));
}

TEST_F(FormMainTest, SizesTheWindowOrAColumnCannotTakeAreRefusedAndNotStoredAgain)
{
    // Sizes no window can usefully take: the design size stays and exit stores it.
    const QByteArray refused[] = {"0", "abc", "-3000", "15", ""};
    for (const QByteArray &value : refused) {
        // Each round starts from a new file and a new window, so no value carries over from the
        // one before.
        writeIni("[SETTING]\r\nMAINHEIGHT=" + value + "\r\nMAINWIDTH=" + value
                 + "\r\nLSTRESULT4=-500\r\n");
        auto window = loadedWindow();
        EXPECT_EQ(window->size(), QSize(800, 600)) << value.toStdString();
        // A negative width is refused, unlike a width that is no number, which is taken as 0 in
        // the hand-written file's test.
        EXPECT_EQ(window->ColumnTwips(4), 1000) << "the column keeps its design width";
        const double tppX = TwipsPerPixel(window->logicalDpiX());
        const double tppY = TwipsPerPixel(window->logicalDpiY());
        exitWindow(window);
        const QByteArray ini = readIni();
        // The refused value is replaced in the file by the design size, so the next start no
        // longer meets it.
        EXPECT_TRUE(ini.contains("MAINHEIGHT=" + QByteArray::number(qRound(600 * tppY)) + '\r'))
            << ini.toStdString();
        EXPECT_TRUE(ini.contains("MAINWIDTH=" + QByteArray::number(qRound(800 * tppX)) + '\r'))
            << ini.toStdString();
        EXPECT_TRUE(ini.contains("LSTRESULT4= 1000\r")) << ini.toStdString();
    }
}

TEST_F(FormMainTest, HandWrittenFileLoadsAndKeepsEveryForeignLine)
{
    // A comment, an unknown key, an unknown section and a line with blanks around its equals sign
    // and at its end: all have to come back byte for byte.
    const QByteArray foreign[] = {"; kept comment", "Foreign=keep me", "[Other]", "x = 1 "};
    // Section and key names are in mixed case on purpose; they are matched without regard to it.
    writeIni("[setting]\r\n" + foreign[0] + "\r\nITIMERN= 30\r\nIPINGLIM=40000\r\nIREPLYLIM=7\r\n"
             + foreign[1] + "\r\nLSTRESULT2=1500\r\nlstresult3=abc\r\n" + foreign[2] + "\r\n"
             + foreign[3] + "\r\n[setup]\r\nITIMEOUT=2000\r\nPLAYSND=0\r\n");
    auto window = loadedWindow();
    const MonitorSettings &s = window->Engine().Settings();
    EXPECT_EQ(s.iTimerN, 30);
    // The largest 16-bit value is 32767. The result is 0, not the 5 that applies when there is no
    // settings file.
    EXPECT_EQ(s.iPingLim, 0) << "a value beyond 16 bits keeps the initial value";
    EXPECT_EQ(s.iReplyLim, 7);
    EXPECT_EQ(s.iTimeOut, 2000);
    EXPECT_EQ(s.bPlaySnd, 0);
    EXPECT_EQ(window->ColumnTwips(2), 1500);
    EXPECT_EQ(window->ColumnTwips(3), 0) << "a non-numeric width reads as 0 and is used";
    exitWindow(window);
    const QByteArray ini = readIni();
    for (const QByteArray &line : foreign)
        EXPECT_TRUE(ini.contains(line + "\r\n")) << line.toStdString();
    EXPECT_TRUE(ini.contains("IPINGLIM=40000\r\n")) << "values the program only reads stay";
    // A key the program does write is changed in its place to the program's own form, with the
    // space.
    EXPECT_TRUE(ini.contains("LSTRESULT2= 1500"));
}

TEST_F(FormMainTest, BinarySettingsFileStartsWithDefaultsAndLosesNothing)
{
    QByteArray garbage;
    // The factor is odd, so each run of 256 bytes holds all 256 values once, zero and both line
    // end characters among them; the file starts with 13, 252. The 4096 bytes repeat that run 16
    // times.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919 + 13) % 256);
    writeIni(garbage);
    auto window = loadedWindow();
    EXPECT_EQ(window->Engine().Settings().iTimerN, 30);
    EXPECT_EQ(window->Engine().Settings().iTimeOut, 10000);
    EXPECT_EQ(window->size(), QSize(800, 600));
    exitWindow(window);
    EXPECT_EQ(processEnds, 1);
    // Exit may add its own keys, so the file can grow but must not shrink.
    EXPECT_GE(readIni().size(), garbage.size()) << "the file is never cut short";
}

TEST_F(FormMainTest, CloseHidesTheWindowOnceWithAnExplanationAndKeepsRunning)
{
    // Fixes the answer, so the test does not depend on the desktop it runs on.
    ModuleTrayIcon::SetTrayAvailableForTesting(true);
    auto window = loadedWindow();
    window->show();
    // Monitoring is started first, so that the close below has a running timer it could wrongly
    // stop.
    window->Engine().CmdStart();
    EXPECT_TRUE(window->bShowHideTip);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->bShowHideTip);
    EXPECT_FALSE(window->TimerTrayFlash.isActive()) << "the explanation does not blink";
    EXPECT_TRUE(window->Engine().TaskTimer().isActive()) << "monitoring goes on";
    EXPECT_EQ(processEnds, 0);

    window->RestoreFromTray();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // The second close hides the window as well, now with the explanation already used up.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(processEnds, 0);
    // Stopped by hand, since this test never goes through the exit.
    window->Engine().TaskTimer().stop();
    // Takes the override away, so later tests start without it.
    ModuleTrayIcon::SetTrayAvailableForTesting(std::nullopt);
}

// Started by the login entry, the splash's tick leaves the main window in the
// notification area; where there is none, the window is minimised, so it can be reached.
TEST_F(FormMainTest, StartedForTheTrayTheWindowStaysHiddenOrMinimised)
{
    QTcpServer closed; // the notice page's site: a port where nothing listens
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    ModuleHTTP::SetSiteForTesting(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    for (const bool trayAvailable : {true, false}) {
        SCOPED_TRACE(trayAvailable ? "with a notification area" : "without one");
        ModuleTrayIcon::SetTrayAvailableForTesting(trayAvailable);
        QPointer<FormLoading> splash = new FormLoading;
        std::unique_ptr<FormMain> main(splash->mainWindow());
        main->SetProcessEnderForTesting([] {});
        splash->setStartInTray(true);
        splash->Timer1_Timer();
        EXPECT_TRUE(main->Tray().IconAdded());
        EXPECT_EQ(main->isVisible(), !trayAvailable);
        EXPECT_EQ(main->isMinimized(), !trayAvailable);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull());
    }
    ModuleTrayIcon::SetTrayAvailableForTesting(std::nullopt);
    ModuleHTTP::SetSiteForTesting(QString());
}

TEST_F(FormMainTest, WithoutANotificationAreaCloseOnlyMinimises)
{
    ModuleTrayIcon::SetTrayAvailableForTesting(false);
    auto window = loadedWindow();
    window->show();
    window->close();
    EXPECT_TRUE(window->isVisible()) << "a hidden window could not be brought back";
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(processEnds, 0);
    ModuleTrayIcon::SetTrayAvailableForTesting(std::nullopt);
}

TEST_F(FormMainTest, ExitFromTheTrayMenuSavesAndEnds)
{
    auto window = loadedWindow();
    EXPECT_TRUE(window->Tray().IconAdded());
    // Triggering the action does what choosing it in the menu does.
    Named<QAction>(*window, "Menu_Exit")->trigger();
    EXPECT_EQ(processEnds, 1);
    EXPECT_FALSE(window->Tray().IconAdded()) << "the icon is removed at exit";
    // Column 13 is the last one, so finding it shows that the writing got to the end of the
    // columns.
    EXPECT_TRUE(readIni().contains("LSTRESULT13= 1000"));
}

TEST_F(FormMainTest, ExitDuringATaskRunSavesAndEndsAtOnce)
{
    auto window = loadedWindow();
    MonitorTable &t = window->Table();
    for (int i = 0; i < 3; ++i) {
        const int row = t.AppendRow(QString::number(i + 1), true);
        t.SetCellText(row, Column::IPAddress, QStringLiteral("127.0.0.1"));
        t.SetCellText(row, Column::Port, QStringLiteral("1"));
    }
    window->Engine().CmdStart();
    // Stays -1 if the timer below never fires, which keeps that case apart from a count of 0.
    int rowsStartedAtExit = -1;
    // A zero timer fires only once events are processed. Nothing here does that before the task
    // run, so the exit lands in the middle of the run.
    QTimer::singleShot(0, window.get(), [&] {
        rowsStartedAtExit = 0;
        // Each comparison adds 1 for a row whose status says that it is connecting.
        for (int i = 1; i <= t.RowCount(); ++i)
            rowsStartedAtExit +=
                t.CellText(i, Column::Status) == QStringLiteral("正在尝试连接服务器");
        window->CmdExit_Click();
    });
    // The exit happens inside this call. The window object is still held by the test, so the run
    // can return through it, and the exit must be counted once.
    window->Engine().TimerProc_Timer();
    EXPECT_EQ(processEnds, 1);
    EXPECT_EQ(rowsStartedAtExit, 1) << "the exit came while the first row let events run";
    EXPECT_TRUE(readIni().contains("LSTRESULT1= 1000"));
}

// Icons cannot be compared directly, so both are drawn at 16 pixels and the images compared.
bool showsPicture(FormMain &window, int picture)
{
    return window.Tray().Data().icon.pixmap(16).toImage()
           == TrayPicture(picture).pixmap(16).toImage();
}

TEST_F(FormMainTest, AlertShowsTheBalloonAndBlinksUntilTheWindowIsActivated)
{
    auto window = loadedWindow();
    // Switches the alert's sound off for the test.
    window->Engine().Settings().bPlaySnd = 0;
    EXPECT_EQ(TrayFieldText(window->Tray().Data().tip), window->Engine().Tips());

    // The message's title and text have to arrive unchanged in the tray data, line break included.
    window->ShowMsg(QStringLiteral("IP:127.0.0.1\r\n状态:x"),
                    QStringLiteral("注意:服务器测试返回异常"));
    EXPECT_EQ(TrayFieldText(window->Tray().Data().infoTitle),
              QStringLiteral("注意:服务器测试返回异常"));
    EXPECT_EQ(TrayFieldText(window->Tray().Data().info), QStringLiteral("IP:127.0.0.1\r\n状态:x"));
    ASSERT_TRUE(window->TimerTrayFlash.isActive());

    // The frames alternate; the flag is never reset, so the next series goes on from it.
    window->TimerTrayFlash_Timer();
    EXPECT_TRUE(showsPicture(*window, TrayPictureIndex::Transparent));
    window->TimerTrayFlash_Timer();
    EXPECT_TRUE(showsPicture(*window, TrayPictureIndex::Envelope));
    window->TimerTrayFlash_Timer();
    EXPECT_TRUE(showsPicture(*window, TrayPictureIndex::Transparent));

    window->show();
    QApplication::setActiveWindow(window.get());
    // Activation comes from the window system later on, so it is waited for; it stops the blinking
    // and brings the program's picture back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, 2000));
    EXPECT_FALSE(window->TimerTrayFlash.isActive());
    EXPECT_TRUE(showsPicture(*window, TrayPictureIndex::Program));

    window->ShowMsg(QStringLiteral("a"), QStringLiteral("b"));
    // The first series ended on the transparent frame after three ticks, so the fourth tick shows
    // the envelope.
    window->TimerTrayFlash_Timer();
    EXPECT_TRUE(showsPicture(*window, TrayPictureIndex::Envelope)) << "the flag was not reset";
}

TEST_F(FormMainTest, AlertsInQuickSuccessionDoNotPutTheBlinkOff)
{
    auto window = loadedWindow();
    window->Engine().Settings().bPlaySnd = 0;
    window->ShowMsg(QStringLiteral("a"), QStringLiteral("b"));
    ASSERT_TRUE(window->TimerTrayFlash.isActive());
    // Lets part of the interval pass. If the second alert restarted the timer, the remaining time
    // would jump back to the full interval, and alerts coming quickly enough would keep the icon
    // from ever blinking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TimerTrayFlash.remainingTime() < 800; }));
    window->ShowMsg(QStringLiteral("c"), QStringLiteral("d"));
    EXPECT_LT(window->TimerTrayFlash.remainingTime(), 800) << "the next blink stays due";
}

TEST_F(FormMainTest, IconMessagesRestoreTheWindowOrOpenTheSystemMenu)
{
    ModuleTrayIcon::SetTrayAvailableForTesting(true);
    auto window = loadedWindow();
    window->show();
    window->close(); // hidden in the notification area
    ASSERT_FALSE(window->isVisible());
    window->ShowMsg(QStringLiteral("a"), QStringLiteral("b"));

    for (int nothing :
         {TrayMessage::MouseMove, TrayMessage::LeftButtonUp, TrayMessage::MiddleButtonUp})
        window->Setup()->trayMouseMessage(nothing);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->TimerTrayFlash.isActive());

    window->Setup()->trayMouseMessage(TrayMessage::RightButtonUp);
    EXPECT_TRUE(Named<QMenu>(*window, "Menu_System")->isVisible());
    Named<QMenu>(*window, "Menu_System")->hide();

    for (int restore : {TrayMessage::LeftDoubleClick, TrayMessage::BalloonClick}) {
        window->close();
        window->ShowMsg(QStringLiteral("a"), QStringLiteral("b"));
        window->Setup()->trayMouseMessage(restore);
        EXPECT_TRUE(window->isVisible()) << restore;
        EXPECT_FALSE(window->isMinimized()) << restore;
        EXPECT_FALSE(window->TimerTrayFlash.isActive()) << restore;
        EXPECT_TRUE(showsPicture(*window, TrayPictureIndex::Program)) << restore;
    }
    ModuleTrayIcon::SetTrayAvailableForTesting(std::nullopt);
}

} // namespace
