// The main window's way back from the notification area on real trays, under a private X
// server and session bus that run_desktoptray_tests.sh sets up: QORVIN_TRAY_DESKTOP says
// which tray the desktop offers ("statusnotifier": a StatusNotifierWatcher on the bus;
// "xembed": icewm's tray).

#include "app/formmain.h"
#include "ui/tray/trayprotocol.h"

#include "loadedmainwindow.h"
#include "namedchild.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int WaitMs = 5000;

QString desktop()
{
    return qEnvironmentVariable("QORVIN_TRAY_DESKTOP");
}

class DesktopTrayTest : public ::testing::Test
{
protected:
    // A loaded main window, shown and then closed into the notification area.
    std::unique_ptr<FormMain> closedWindow()
    {
        auto window = LoadMainWindow();
        window->Engine().Settings().bPlaySnd = 0;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), WaitMs));
        window->close();
        EXPECT_FALSE(window->isVisible());
        return window;
    }

    ProgramFolder folder;
};

// The bus name under which Qt shows this process's icon, as it registered with the
// watcher (its own connection's name or a name of its own).
QString statusNotifierItemName()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher,
                        QDBusConnection::sessionBus());
    const QStringList items = host.property("RegisteredStatusNotifierItems").toStringList();
    return items.isEmpty() ? QString() : items.last();
}

// What the host does when the user clicks the icon.
bool activateItem(const QString &item)
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 item, QStringLiteral("--object-path"), QStringLiteral("/StatusNotifierItem"),
                 QStringLiteral("--method"), QStringLiteral("org.kde.StatusNotifierItem.Activate"),
                 QStringLiteral("0"), QStringLiteral("0")});
    // The call is answered by this process, so its event loop runs while waiting.
    return QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, WaitMs)
           && gdbus.exitCode() == 0;
}

TEST_F(DesktopTrayTest, StatusNotifierClickBringsTheClosedWindowBack)
{
    if (desktop() != QStringLiteral("statusnotifier"))
        GTEST_SKIP() << "runs on a desktop with a StatusNotifierWatcher";
    ASSERT_EQ(DesktopTrayProtocol(), TrayProtocol::StatusNotifier);
    auto window = closedWindow();
    // The host shows the system menu itself, from the icon's exported menu.
    EXPECT_EQ(window->Tray().PlatformIcon().contextMenu(), Named<QMenu>(*window, "Menu_System"));
    QString item;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !(item = statusNotifierItemName()).isEmpty(); }, WaitMs));
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(activateItem(item)) << round;
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, WaitMs)) << round;
        EXPECT_FALSE(window->isMinimized()) << round;
        window->close();
        ASSERT_FALSE(window->isVisible()) << round;
    }
}

bool balloonShowing()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QBalloonTip") && widget->isVisible())
            return true;
    return false;
}

TEST_F(DesktopTrayTest, RightClickOnTheIconWhileTheFirstCloseBalloonShowsOnlyOpensTheMenu)
{
    if (desktop() != QStringLiteral("xembed"))
        GTEST_SKIP() << "runs on a desktop with an XEmbed tray";
    ASSERT_EQ(DesktopTrayProtocol(), TrayProtocol::Embedded);
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, WaitMs));
    auto window = closedWindow();
    // The tray's own menu would open beside the one the right-button message opens.
    EXPECT_EQ(window->Tray().PlatformIcon().contextMenu(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(balloonShowing, WaitMs)) << "the first close explains itself";
    const QRect icon = window->Tray().PlatformIcon().geometry();
    ASSERT_TRUE(icon.isValid());

    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                       QString::number(icon.center().y()), QStringLiteral("click"),
                       QStringLiteral("3")});
    auto *menu = Named<QMenu>(*window, "Menu_System");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, WaitMs));
    QTest::qWait(300);
    EXPECT_FALSE(window->isVisible()) << "the click on the icon is no click on the balloon";
    EXPECT_FALSE(balloonShowing());
    menu->hide();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
