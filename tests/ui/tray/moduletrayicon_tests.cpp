/*
 * Drives ModuleTrayIcon without a real tray by emitting the platform icon's signals and reading
 * the messages that reach a recording window. The tests follow the record returned by Data()
 * through add, modify and delete, then the way from an activation or balloon click to the owner.
 * Activations arrive directly, while a tray's balloon click is posted and needs the event queue to
 * run. Tray availability and protocol are overrides that outlive a test, so the fixtures reset
 * them in TearDown.
 */
#include "ui/tray/balloonwindow.h"
#include "ui/tray/moduletrayicon.h"
#include "ui/tray/trayimages.h"
#include "ui/tray/traymessage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A window that records the icon messages it receives.
class RecordingOwner final : public QWidget
{
public:
    std::vector<int> messages;

protected:
    // Tray messages are recorded and end here; other events take the normal widget path, so the
    // window can still be used as a real QWidget.
    bool event(QEvent *event) override
    {
        if (event->type() == TrayMessageEvent::EventType()) {
            messages.push_back(static_cast<TrayMessageEvent *>(event)->Message());
            return true;
        }
        return QWidget::event(event);
    }
};

class ModuleTrayIconTest : public ::testing::Test
{
protected:
    // The override is static: left in place, it would decide tray availability for the tests that
    // follow in the same process.
    void TearDown() override { ModuleTrayIcon::SetTrayAvailableForTesting(std::nullopt); }

    // Declared before tray and so destroyed after it: the icon never outlives the window it sends
    // to.
    RecordingOwner owner;
    ModuleTrayIcon tray;
};

TEST_F(ModuleTrayIconTest, EachOperationSetsItsFieldsAndKeepsTheRest)
{
    const QIcon program = TrayPicture(TrayPictureIndex::Program);
    tray.AddTrayIcon(&owner, program, u"标题"_s);
    // A reference to the live record, so the checks below see each later operation without
    // fetching it again.
    const TrayData &d = tray.Data();
    EXPECT_EQ(tray.LastCommand(), TrayCommand::Add);
    EXPECT_EQ(d.size, 488u);
    EXPECT_EQ(d.owner, &owner);
    EXPECT_EQ(d.id, 1u);
    EXPECT_EQ(d.flags, 7u);
    EXPECT_EQ(d.callbackMessage, 0x200u);
    // QIcon has no equality operator; equal cache keys show that both share the same image data.
    EXPECT_EQ(d.icon.cacheKey(), program.cacheKey());
    EXPECT_EQ(d.tip, u"标题"_s.toUtf8());

    tray.SetTrayTip(&owner, u"服务器监控系统"_s);
    EXPECT_EQ(tray.LastCommand(), TrayCommand::Modify);
    EXPECT_EQ(d.flags, 7u);
    EXPECT_EQ(d.tip, u"服务器监控系统"_s.toUtf8());
    EXPECT_EQ(d.icon.cacheKey(), program.cacheKey());

    tray.ShowBalloonTip(&owner, u"注意:服务器测试返回异常"_s, u"标题"_s,
                        TrayBalloonIcon::Information);
    EXPECT_EQ(tray.LastCommand(), TrayCommand::Modify);
    // Flags are replaced by each operation, not combined: 7 after the add and the tip, 0x10 after
    // the balloon, 2 after the icon. The texts and icon of earlier operations stay in the record.
    EXPECT_EQ(d.flags, 0x10u);
    EXPECT_EQ(d.id, 1u);
    EXPECT_EQ(d.info, u"注意:服务器测试返回异常"_s.toUtf8());
    EXPECT_EQ(d.infoTitle, u"标题"_s.toUtf8());
    EXPECT_EQ(d.infoFlags, 1u);
    EXPECT_EQ(d.tip, u"服务器监控系统"_s.toUtf8());

    const QIcon envelope = TrayPicture(TrayPictureIndex::Envelope);
    tray.SetTrayIcon(envelope);
    EXPECT_EQ(tray.LastCommand(), TrayCommand::Modify);
    EXPECT_EQ(d.flags, 2u);
    EXPECT_EQ(d.icon.cacheKey(), envelope.cacheKey());
    EXPECT_EQ(d.info, u"注意:服务器测试返回异常"_s.toUtf8());

    tray.DelTrayIcon();
    EXPECT_EQ(tray.LastCommand(), TrayCommand::Delete);
    EXPECT_FALSE(tray.IconAdded());
    // Deleting changes the command and the added state but leaves the flags of the preceding
    // SetTrayIcon.
    EXPECT_EQ(d.flags, 2u);
    EXPECT_EQ(d.owner, &owner);

    // Never set by any operation.
    EXPECT_EQ(d.state, 0u);
    EXPECT_EQ(d.stateMask, 0u);
    EXPECT_EQ(d.timeout, 0u);
}

TEST_F(ModuleTrayIconTest, ImageThatIsNoIconLeavesTheIconAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iconFile = dir.filePath(u"frame.png"_s);
    // QIcon does not enlarge a pixmap, so asking the 16 pixel envelope for 32 still saves a 16 by
    // 16 image, the size expected further down.
    ASSERT_TRUE(TrayPicture(TrayPictureIndex::Envelope).pixmap(32).save(iconFile));

    const QIcon program = TrayPicture(TrayPictureIndex::Program);
    tray.AddTrayIcon(&owner, program, u"tip"_s);
    tray.SetTrayIcon(TrayImageFromFile(dir.filePath(u"missing.ico"_s)));
    // The operation is recorded even though the null icon is not taken over: the flags turn from 7
    // to 2 while the program icon stays.
    EXPECT_EQ(tray.Data().flags, 2u);
    EXPECT_EQ(tray.Data().icon.cacheKey(), program.cacheKey());
    tray.SetTrayIcon(TrayPictureIndex::Count);
    EXPECT_EQ(tray.Data().icon.cacheKey(), program.cacheKey());

    const QIcon fromFile = TrayImageFromFile(iconFile);
    ASSERT_FALSE(fromFile.isNull());
    EXPECT_EQ(fromFile.availableSizes().value(0), QSize(16, 16));
    tray.SetTrayIcon(fromFile);
    EXPECT_EQ(tray.Data().icon.cacheKey(), fromFile.cacheKey());
}

TEST_F(ModuleTrayIconTest, DesktopIconShowsTheCutTipWithPlainLineEnds)
{
    QString tip = u"服务器监控系统\r\n版本:1.0.0\r\n"_s;
    // The two lines take 37 bytes, so 55 characters of three bytes are added and the loop stops at
    // 202 bytes, well past the limit.
    while (tip.toUtf8().size() < 200)
        tip += u"监"_s;
    tray.AddTrayIcon(&owner, TrayPicture(TrayPictureIndex::Program), tip);
    const QString shown = tray.PlatformIcon().toolTip();
    EXPECT_TRUE(shown.startsWith(u"服务器监控系统\n版本:1.0.0\n"_s));
    // 37 bytes of the first lines and 30 three-byte characters fill the 127 bytes.
    EXPECT_EQ(tray.Data().tip.size(), 127);
    // The stored tip keeps its CR LF pairs; only the text handed to the desktop icon has them
    // reduced to LF, after the cut.
    EXPECT_EQ(shown, TrayFieldText(tray.Data().tip).replace(u"\r\n"_s, u"\n"_s));
}

struct ActivationCase
{
    const char *name;
    TrayProtocol protocol;
    QSystemTrayIcon::ActivationReason reason;
    // The exact messages expected, in order; an empty list means the owner must hear nothing.
    std::vector<int> delivered;
};

// Test names show the case's name instead of its bytes.
void PrintTo(const ActivationCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrayActivationTest : public ModuleTrayIconTest,
                           public ::testing::WithParamInterface<ActivationCase>
{
protected:
    // Clears the protocol override first, then lets the base class clear the tray availability.
    void TearDown() override
    {
        SetTrayProtocolForTesting(std::nullopt);
        ModuleTrayIconTest::TearDown();
    }
};

TEST_P(TrayActivationTest, ReachesTheOwnerAsItsMouseMessage)
{
    // Set before the icon is added, so that adding it and handling the click both see the same
    // protocol.
    SetTrayProtocolForTesting(GetParam().protocol);
    tray.AddTrayIcon(&owner, TrayPicture(TrayPictureIndex::Program), u"tip"_s);
    emit tray.PlatformIcon().activated(GetParam().reason);
    // No event processing comes before this check: an activation has to reach the owner within the
    // emit.
    EXPECT_EQ(owner.messages, GetParam().delivered);
}

constexpr auto XEmbed = TrayProtocol::Embedded;
constexpr auto Sni = TrayProtocol::StatusNotifier;

// The last argument turns each case's name into the test's suffix; googletest accepts only unique
// names of letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Reasons, TrayActivationTest,
    ::testing::Values(
        ActivationCase{"DoubleClick", XEmbed, QSystemTrayIcon::DoubleClick, {0x203}},
        ActivationCase{"RightButton", XEmbed, QSystemTrayIcon::Context, {0x205}},
        ActivationCase{"SingleClick", XEmbed, QSystemTrayIcon::Trigger, {0x202}},
        ActivationCase{"MiddleButton", XEmbed, QSystemTrayIcon::MiddleClick, {0x208}},
        ActivationCase{"UnknownSendsNothing", XEmbed, QSystemTrayIcon::Unknown, {}},
        // A status-notifier host never reports a double-click: its click is the way back.
        ActivationCase{"NotifierClickRestores", Sni, QSystemTrayIcon::Trigger, {0x203}},
        ActivationCase{"NotifierMenu", Sni, QSystemTrayIcon::Context, {0x205}},
        ActivationCase{"NotifierMiddleButton", Sni, QSystemTrayIcon::MiddleClick, {0x208}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModuleTrayIconTest, MessagesGoToTheOwnerOfTheLastOperation)
{
    RecordingOwner other;
    tray.AddTrayIcon(&owner, TrayPicture(TrayPictureIndex::Program), u"tip"_s);
    emit tray.PlatformIcon().messageClicked();
    // Delivers the posted balloon click while owner is still the window of the last operation; the
    // tip set next moves the messages to other.
    QCoreApplication::sendPostedEvents();
    tray.SetTrayTip(&other, u"tip"_s);
    emit tray.PlatformIcon().activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(owner.messages, std::vector<int>{0x405});
    EXPECT_EQ(other.messages, std::vector<int>{0x203});
}

// An XEmbed tray reports a press on the icon while its balloon shows as a balloon click
// and, at once, the icon's activation; a click on the balloon comes alone.
TEST_F(ModuleTrayIconTest, OnlyAClickOnTheBalloonIsABalloonClick)
{
    tray.AddTrayIcon(&owner, TrayPicture(TrayPictureIndex::Program), u"tip"_s);
    for (const auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::Trigger}) {
        owner.messages.clear();
        emit tray.PlatformIcon().messageClicked();
        emit tray.PlatformIcon().activated(reason);
        QCoreApplication::sendPostedEvents();
        // One message means that the activation came through and the balloon click before it was
        // dropped; delivering both would give two.
        EXPECT_EQ(owner.messages.size(), 1u) << reason;
        EXPECT_EQ(std::count(owner.messages.begin(), owner.messages.end(), 0x405), 0) << reason;
    }

    owner.messages.clear();
    emit tray.PlatformIcon().messageClicked();
    EXPECT_TRUE(owner.messages.empty()) << "the balloon click waits for the event loop";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(owner.messages, std::vector<int>{0x405});
}

TEST_F(ModuleTrayIconTest, WithoutTrayTheBalloonIsOurOwnWindowAndItsClickCounts)
{
    // Forced, so the result does not depend on whether the machine running the test has a tray.
    ModuleTrayIcon::SetTrayAvailableForTesting(false);
    ASSERT_FALSE(ModuleTrayIcon::TrayAvailable());

    tray.ShowBalloonTip(&owner, u"text"_s, u"title"_s);
    EXPECT_EQ(tray.FallbackBalloon(), nullptr) << "a balloon before the icon is added";

    tray.AddTrayIcon(&owner, TrayPicture(TrayPictureIndex::Program), u"tip"_s);
    tray.ShowBalloonTip(&owner, u"第一条"_s, u"标题一"_s);
    // A second balloon while the first is still up: the window must show the newer title and text,
    // with CR LF reduced to LF.
    tray.ShowBalloonTip(&owner, u"我并没有被关闭！\r\n如果要退出程序，请右键我！"_s,
                        u"你注意到没？"_s);
    BalloonWindow *balloon = tray.FallbackBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_TRUE(balloon->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(balloon->Title(), u"你注意到没？"_s);
    EXPECT_EQ(balloon->Text(), u"我并没有被关闭！\n如果要退出程序，请右键我！"_s);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = balloon->geometry();
    EXPECT_TRUE(area.contains(frame));
    // Together these place the balloon in the upper right quarter of the screen's available area,
    // its left edge past the centre and its top above it.
    EXPECT_GT(frame.left(), area.center().x());
    EXPECT_LT(frame.top(), area.center().y());

    QTest::mouseClick(balloon, Qt::LeftButton);
    // A click on this window is reported at once, unlike a tray's balloon click, because no icon
    // activation can follow it.
    EXPECT_EQ(owner.messages, std::vector<int>{0x405});
    EXPECT_FALSE(balloon->isVisible());
}

TEST_F(ModuleTrayIconTest, RemovingTheIconTakesTheFallbackBalloonAway)
{
    ModuleTrayIcon::SetTrayAvailableForTesting(false);
    tray.AddTrayIcon(&owner, TrayPicture(TrayPictureIndex::Program), u"tip"_s);
    tray.ShowBalloonTip(&owner, u"text"_s, u"title"_s);
    ASSERT_NE(tray.FallbackBalloon(), nullptr);
    tray.DelTrayIcon();
    // Deleting the icon hides the window but keeps the object, so the pointer can still be used
    // here and after the next call.
    EXPECT_FALSE(tray.FallbackBalloon()->isVisible());
    tray.ShowBalloonTip(&owner, u"text"_s, u"title"_s);
    // With the icon gone, a further balloon request must not bring the window back.
    EXPECT_FALSE(tray.FallbackBalloon()->isVisible());
}

TEST_F(ModuleTrayIconTest, WithTrayNoFallbackWindowIsMade)
{
    ModuleTrayIcon::SetTrayAvailableForTesting(true);
    tray.AddTrayIcon(&owner, TrayPicture(TrayPictureIndex::Program), u"tip"_s);
    tray.ShowBalloonTip(&owner, u"text"_s, u"title"_s);
    EXPECT_EQ(tray.FallbackBalloon(), nullptr);
}

} // namespace
