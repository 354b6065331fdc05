/*
 * Checks that the settings dialog, while hidden, serves as the owner of the tray icon and turns
 * tray messages into two signals, one asking for the main window and one for the menu. The first
 * half sends message events straight to the dialog. The second half starts at the platform icon or
 * the fallback balloon, so the translation from clicks to messages is covered too.
 */
#include "config/settings.h"
#include "ui/dialogs/formsetup.h"
#include "ui/tray/balloonwindow.h"
#include "ui/tray/moduletrayicon.h"
#include "ui/tray/trayimages.h"
#include "ui/tray/traymessage.h"

#include <QCoreApplication>
#include <QCursor>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

#include "programfolder.h"

using namespace Qt::StringLiterals;

namespace {

// One message number and how often each of the two signals must follow it. For example, 0x205
// expects no restore and one menu request.
struct MessageCase
{
    const char *name;
    int message;
    int restores;
    int menus;
};

// Test names show the case's name instead of its bytes.
void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class FormSetupMessageTest : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(FormSetupMessageTest, ActsOnlyOnItsMessages)
{
    const MessageCase &c = GetParam();
    ProgramFolder folder;
    MonitorSettings running;
    FormSetup setup(running);
    QSignalSpy restore(&setup, &FormSetup::restoreMainWindowRequested);
    QSignalSpy menu(&setup, &FormSetup::systemMenuRequested);

    TrayMessageEvent event(c.message);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the counts can be read at once.
    QCoreApplication::sendEvent(&setup, &event);

    EXPECT_EQ(restore.count(), c.restores);
    // Fatal on a mismatch, because the block below indexes the first recorded signal.
    ASSERT_EQ(menu.count(), c.menus);
    if (c.menus) {
        // The signal's first argument is the place for the menu, which has to be the pointer's
        // position.
        EXPECT_EQ(menu.at(0).at(0).toPoint(), QCursor::pos());
    }
    EXPECT_FALSE(setup.isVisible()) << "the owner window stays hidden";
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FormSetupMessageTest,
    ::testing::Values(
        MessageCase{"LeftDoubleClick", 0x203, 1, 0}, MessageCase{"BalloonClick", 0x405, 1, 0},
        MessageCase{"RightButtonUp", 0x205, 0, 1}, MessageCase{"MouseMove", 0x200, 0, 0},
        MessageCase{"LeftButtonDown", 0x201, 0, 0}, MessageCase{"LeftButtonUp", 0x202, 0, 0},
        MessageCase{"RightButtonDown", 0x204, 0, 0}, MessageCase{"MiddleButtonDown", 0x207, 0, 0},
        MessageCase{"MiddleButtonUp", 0x208, 0, 0}, MessageCase{"MiddleDoubleClick", 0x209, 0, 0},
        MessageCase{"BalloonTimeout", 0x404, 0, 0}, MessageCase{"Zero", 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The icon and its hidden owner together, as the program wires them at start-up.
class FormSetupAsOwnerTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so the dialog exists before the icon gets
    // it as owner, and the icon is destroyed before the dialog.
    void SetUp() override
    {
        tray.AddTrayIcon(&setup, TrayPicture(TrayPictureIndex::Program), u"tip"_s);
    }
    // The override is static and would outlast the fixture. Clearing it here also covers a test
    // that stops at a failed assertion.
    void TearDown() override { ModuleTrayIcon::SetTrayAvailableForTesting(std::nullopt); }

    ProgramFolder folder;
    MonitorSettings running;
    FormSetup setup{running};
    ModuleTrayIcon tray;
    QSignalSpy restore{&setup, &FormSetup::restoreMainWindowRequested};
    QSignalSpy menu{&setup, &FormSetup::systemMenuRequested};
};

TEST_F(FormSetupAsOwnerTest, IconClicksReachTheDialog)
{
    // With this protocol a single click must do nothing and a double click restores. The counts
    // below add up over the whole test, so each expected number includes the earlier clicks.
    SetTrayProtocolForTesting(TrayProtocol::Embedded);
    emit tray.PlatformIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(restore.count(), 0);
    emit tray.PlatformIcon().activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(restore.count(), 1);
    emit tray.PlatformIcon().messageClicked();
    // Delivers events still waiting in the queue, as no event loop runs here, so that the balloon
    // click is counted below.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(restore.count(), 2);
    emit tray.PlatformIcon().activated(QSystemTrayIcon::Context);
    EXPECT_EQ(menu.count(), 1);

    // On a status-notifier tray the one click there is brings the window back.
    SetTrayProtocolForTesting(TrayProtocol::StatusNotifier);
    emit tray.PlatformIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(restore.count(), 3);
    // TearDown resets only the tray's availability, so the protocol override is taken back here.
    // The checks above are non-fatal, so a mismatch does not skip this line.
    SetTrayProtocolForTesting(std::nullopt);
}

TEST_F(FormSetupAsOwnerTest, ClickOnTheFallbackBalloonRestoresTheMainWindow)
{
    // Without a tray the balloon is shown in a window of the program's own, which the test can
    // click like any widget.
    ModuleTrayIcon::SetTrayAvailableForTesting(false);
    tray.ShowBalloonTip(&setup, u"注意:服务器测试返回异常"_s, u"标题"_s);
    ASSERT_NE(tray.FallbackBalloon(), nullptr);
    QTest::mouseClick(tray.FallbackBalloon(), Qt::LeftButton);
    EXPECT_EQ(restore.count(), 1);
    EXPECT_EQ(menu.count(), 0);
}

} // namespace
