/*
 * Tests the notice window, which slides up from the bottom of the screen, counts down in its title
 * and then closes and deletes itself, whatever becomes of its web page. Mostly the tests call the
 * timer handlers directly, so a run does not wait for real seconds: Timer2 moves the window until
 * it stops itself and Timer1 takes over for the countdown. Pages come from loopback addresses that
 * refuse or never answer. The last tests reach the window through the main window and the splash.
 */
#include "app/formloading.h"
#include "app/formmain.h"
#include "config/twips.h"
#include "ui/menutools/modulehttp.h"
#include "ui/notice/formad.h"
#include "ui/notice/webpane.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "namedchild.h"
#include "programfolder.h"

namespace {

const QString versionCaption = QStringLiteral("当前版本:1.0.0");

// The engine finds no graphics card on test machines; it draws in software from the start.
class NoticeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Flags already set in the environment win. The engine reads the variable when it starts,
        // so it has to be set before the first page is made.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void TearDown() override
    {
        ModuleHTTP::SetSiteForTesting(QString());
        // The engine lets go of a page only after the event loop has seen it off.
        deleteClosedWindows();
    }

    // A site on a loopback port where nothing listens: its pages fail at once.
    static QString closedPortSite()
    {
        // Listening without a port number lets the system pick a free one; closing the server then
        // leaves that port refusing connections.
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        server.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    static QUrl closedPortPage() { return QUrl(closedPortSite() + QStringLiteral("/ads/ads.asp")); }

    static void deleteClosedWindows()
    {
        // Deferred deletes are asked for by type, because the tests run outside an event loop that
        // would carry them out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static double tppY(const QWidget &w) { return TwipsPerPixel(w.logicalDpiY()); }
    static double tppX(const QWidget &w) { return TwipsPerPixel(w.logicalDpiX()); }
    static QRect screen() { return QGuiApplication::primaryScreen()->geometry(); }

    // Slide ticks until the slide timer stops; the number of ticks.
    static int slideToTheEnd(FormAD &notice)
    {
        int ticks = 0;
        // The limit turns a timer that never stops into a failed check instead of an endless loop.
        while (notice.Timer2.isActive() && ticks < 10000) {
            const int before = notice.TopTwips();
            notice.Timer2_Timer();
            EXPECT_EQ(notice.TopTwips(), before - 20);
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(NoticeTest, ThePageIsTheNoticePathOnTheMakersSite)
{
    EXPECT_EQ(ModuleHTTP::NoticePageAddress(),
              QStringLiteral("https://qorvinmon.example/ads/ads.asp"));
}

TEST_F(NoticeTest, RisesFromTheBottomRightThenCountsDownAndCloses)
{
    // The window deletes itself after closing, so the test holds a QPointer, which turns null at
    // that moment.
    QPointer<FormAD> notice = new FormAD(closedPortPage());
    const double ty = tppY(*notice);
    // At 96 dpi a pixel is 15 twips, so a screen 600 pixels high gives 9000 - 450 = 8550.
    const int startTop = int(std::lround(screen().height() * ty)) - 450;
    EXPECT_EQ(notice->windowTitle(), versionCaption);
    EXPECT_EQ(notice->TopTwips(), startTop);
    // At 96 dpi this is 254 by 159 pixels.
    EXPECT_EQ(notice->size(), QSize(TwipsToPixels(3810, tppX(*notice)), TwipsToPixels(2385, ty)));
    EXPECT_EQ(notice->frameGeometry().right(), screen().right());
    EXPECT_EQ(notice->frameGeometry().top(), TwipsToPixels(startTop, ty));
    // Continuing the 600 pixel example with a frame 159 pixels high: 9000 - 2385 - 450 = 6165.
    EXPECT_EQ(notice->iStopTop,
              std::lround(screen().height() * ty - notice->frameGeometry().height() * ty - 450));
    EXPECT_EQ(notice->iCloseCount, 20);
    EXPECT_TRUE(notice->Timer2.isActive());
    EXPECT_FALSE(notice->Timer1.isActive());
    EXPECT_TRUE(notice->windowFlags() & Qt::Tool) << "no task bar button";
    EXPECT_FALSE(notice->windowFlags()
                 & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // The page runs past the right and bottom edges.
    const WebPane *page = Named<WebPane>(*notice, "WebAD");
    EXPECT_EQ(page->geometry(),
              QRect(0, 0, notice->frameGeometry().width() + TwipsToPixels(1000, tppX(*notice)),
                    notice->frameGeometry().height() + TwipsToPixels(800, ty)));

    notice->show();
    const int ticks = slideToTheEnd(*notice);
    // The slide ends at the first step past the stop line. From 8550 to 6165 that is 2385 / 20 + 1
    // = 120 ticks, ending at 6150; a distance that divides evenly by 20 takes one full step more,
    // hence the bound of 20 below.
    EXPECT_EQ(ticks, (startTop - notice->iStopTop) / 20 + 1);
    EXPECT_LT(notice->TopTwips(), notice->iStopTop);
    EXPECT_GE(notice->TopTwips(), notice->iStopTop - 20);
    EXPECT_EQ(notice->frameGeometry().top(), TwipsToPixels(notice->TopTwips(), ty));
    EXPECT_TRUE(notice->Timer1.isActive());
    EXPECT_EQ(notice->windowTitle(), versionCaption) << "the count shows one second later";

    // The count starts at 20 and is lowered before it is shown, so 20 ticks show 19 down to 0.
    for (int left = 19; left >= 0; --left) {
        notice->Timer1_Timer();
        EXPECT_EQ(notice->windowTitle(), versionCaption + QStringLiteral("[%1秒后关闭]").arg(left));
    }
    EXPECT_TRUE(notice->isVisible()) << "the 0 is shown for a second";
    // The 21st tick closes the window.
    notice->Timer1_Timer();
    EXPECT_FALSE(notice->isVisible());
    deleteClosedWindows();
    EXPECT_TRUE(notice.isNull());
}

TEST_F(NoticeTest, APageThatFailsOrNeverLoadsHoldsNothingUp)
{
    // Accepts the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QUrl never(QStringLiteral("http://127.0.0.1:%1/ads/ads.asp").arg(silent.serverPort()));
    // Made before the window, so that a connection arriving early is not missed.
    QSignalSpy asked(&silent, &QTcpServer::newConnection);
    const QUrl refused = closedPortPage();

    for (const QUrl &address : {refused, never}) {
        SCOPED_TRACE(address.toString().toStdString());
        QPointer<FormAD> notice = new FormAD(address);
        WebPane *page = Named<WebPane>(*notice, "WebAD");
        EXPECT_EQ(page->RequestedUrl(), address);
        QSignalSpy finished(page, &WebPane::LoadFinished);
        notice->show();
        if (address == refused) {
            // The wait runs the event loop, which the engine needs to report the result; a refused
            // page ends with false.
            ASSERT_TRUE(finished.wait(60000)) << "the engine reports the failed page";
            EXPECT_FALSE(finished.at(0).at(0).toBool());
        } else {
            ASSERT_TRUE(asked.wait(60000)) << "the page was asked for";
            // The page is still loading here, and the slide and countdown below must finish all
            // the same.
            EXPECT_EQ(finished.count(), 0);
        }
        slideToTheEnd(*notice);
        // 21 ticks: 20 to count down to 0 and one to close.
        for (int tick = 0; tick <= 20; ++tick)
            notice->Timer1_Timer();
        deleteClosedWindows();
        EXPECT_TRUE(notice.isNull());
    }
}

TEST_F(NoticeTest, ShowingAgainBringsTheOpenWindowForwardOrMakesANewOne)
{
    ProgramFolder folder;
    const QString site = closedPortSite();
    ModuleHTTP::SetSiteForTesting(site);
    FormMain main;
    // An empty function takes the place of the step that ends the process, so the test program
    // survives the main window.
    main.SetProcessEnderForTesting([] {});
    main.Form_Load();
    ASSERT_EQ(main.Notice(), nullptr);

    main.ShowNotice();
    QPointer<FormAD> first = main.Notice();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(Named<WebPane>(*first, "WebAD")->RequestedUrl(),
              QUrl(site + QStringLiteral("/ads/ads.asp")));
    slideToTheEnd(*first);
    for (int tick = 0; tick < 3; ++tick)
        first->Timer1_Timer();
    // Three ticks from 20.
    EXPECT_EQ(first->iCloseCount, 17);

    QAction *check = Named<QAction>(main, "Menu_Check");
    ASSERT_TRUE(check->isEnabled());
    // The menu item must lead to the same window object and must not restart its countdown.
    check->trigger();
    EXPECT_EQ(main.Notice(), first);
    EXPECT_EQ(first->iCloseCount, 17) << "the count goes on";
    EXPECT_TRUE(first->Timer1.isActive());

    first->close();
    // The main window lets go of the notice once it is really deleted, and that needs this step
    // after close().
    deleteClosedWindows();
    EXPECT_EQ(main.Notice(), nullptr);

    check->trigger();
    ASSERT_NE(main.Notice(), nullptr);
    // A new window begins from the start: full count, sliding, countdown timer not yet running.
    EXPECT_EQ(main.Notice()->iCloseCount, 20);
    EXPECT_TRUE(main.Notice()->Timer2.isActive());
    EXPECT_FALSE(main.Notice()->Timer1.isActive());
}

// Start-up: the splash loads the main window, attaches the stored skin and shows the
// notice window before it is itself shown; its one tick shows the main window.
TEST_F(NoticeTest, TheSplashAttachesTheSkinAndShowsTheNotice)
{
    ProgramFolder folder;
    const QByteArray skin =
        "/* qorvinmon skin: test */\nQMainWindow { background-color: #405060; }\n";
    // Skin and settings must be in the folder before the splash is made, since the style sheet is
    // checked straight after.
    ASSERT_TRUE(folder.Write(QStringLiteral("Skin/b.she"), skin));
    ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"), "[SETUP]\nSKIN=b.she\n"));
    ModuleHTTP::SetSiteForTesting(closedPortSite());

    QPointer<FormLoading> splash = new FormLoading;
    // The test takes ownership of the main window, which has to outlive the splash.
    std::unique_ptr<FormMain> main(splash->MainWindow());
    main->SetProcessEnderForTesting([] {});
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skin));
    ASSERT_NE(main->Notice(), nullptr);
    EXPECT_TRUE(main->Notice()->isVisible());
    EXPECT_TRUE(main->Notice()->Timer2.isActive());
    EXPECT_FALSE(main->isVisible());

    splash->show();
    // The tick also closes the splash, which is gone once deferred deletes have run.
    splash->Timer1_Timer();
    EXPECT_TRUE(main->isVisible());
    deleteClosedWindows();
    EXPECT_TRUE(splash.isNull());
    main.reset();
    // The style sheet belongs to the application and would otherwise carry over into later tests.
    qApp->setStyleSheet(QString());
}

} // namespace
