/*
 * Drives the notice window through its whole life by calling its timer handlers directly, so the
 * slide and the countdown need no real waiting. The slide raises the window from the bottom of the
 * screen until its timer stops, and only then does the countdown run, change the title and close
 * the window. The page inside is pointed at loopback ports that refuse or never answer. A closed
 * window is destroyed by a deferred delete, so the tests hold it in a QPointer and deliver those
 * deletes themselves.
 */
#include "config/twips.h"
#include "formad.h"
#include "webpane.h"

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

#include "namedchild.h"

namespace {

const QString version = QStringLiteral("1.0.28");
const QString versionCaption = QStringLiteral("当前版本:1.0.28");

// The engine finds no graphics card on test machines; it draws in software from the start.
class NoticeTest : public ::testing::Test
{
protected:
    // The web engine reads its flags from the environment when it starts, so they are set before
    // the first window is built. Flags already set by the caller are kept.
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    // The engine lets go of a page only after the event loop has seen it off.
    void TearDown() override { deleteClosedWindows(); }

    // The notice page on a loopback port where nothing listens: it fails at once.
    static QUrl closedPortPage()
    {
        // Listening without a port number lets the system pick a free one. Closing the server
        // leaves that port with no listener, so a connection is refused.
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        server.close();
        return QUrl(QStringLiteral("http://127.0.0.1:%1/ads/ads.asp").arg(port));
    }

    static void deleteClosedWindows()
    {
        // Processing events outside a running event loop does not carry out deleteLater(), so the
        // deferred deletes are sent explicitly, for every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A twip is 1/1440 inch: at 96 dpi one pixel is 15 twips. The two axes are kept apart because
    // their dpi may differ.
    static double tppY(const QWidget &w) { return TwipsPerPixel(w.logicalDpiY()); }
    static double tppX(const QWidget &w) { return TwipsPerPixel(w.logicalDpiX()); }
    static QRect screen() { return QGuiApplication::primaryScreen()->geometry(); }

    // Slide ticks until the slide timer stops; the number of ticks.
    static int slideToTheEnd(FormAD &notice)
    {
        // The cap ends the loop if the timer never stops. No events run in here, so each step of
        // 20 twips comes from the call below and not from the real timer.
        int ticks = 0;
        while (notice.Timer2.isActive() && ticks < 10000) {
            const int before = notice.TopTwips();
            notice.Timer2_Timer();
            EXPECT_EQ(notice.TopTwips(), before - 20);
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(NoticeTest, RisesFromTheBottomRightThenCountsDownAndCloses)
{
    QPointer<FormAD> notice = new FormAD(closedPortPage(), version);
    const double ty = tppY(*notice);
    // 450 twips above the bottom edge: a screen 1080 pixels high at 96 dpi gives 16200 - 450 =
    // 15750.
    const int startTop = int(std::lround(screen().height() * ty)) - 450;
    EXPECT_EQ(notice->windowTitle(), versionCaption);
    EXPECT_EQ(notice->TopTwips(), startTop);
    EXPECT_EQ(notice->size(), QSize(TwipsToPixels(3810, tppX(*notice)), TwipsToPixels(2385, ty)));
    EXPECT_EQ(notice->frameGeometry().right(), screen().right());
    EXPECT_EQ(notice->frameGeometry().top(), TwipsToPixels(startTop, ty));
    // The slide ends when the whole frame stands 450 twips clear of the bottom. With a frame of
    // 159 pixels (2385 twips) on that screen, this is 16200 - 2385 - 450 = 13365.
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
    // The slide stops only once the top has passed iStopTop, hence the extra tick: (15750 - 13365)
    // / 20 + 1 = 120 ticks, ending at 13350, less than one step beyond 13365.
    EXPECT_EQ(ticks, (startTop - notice->iStopTop) / 20 + 1);
    EXPECT_LT(notice->TopTwips(), notice->iStopTop);
    EXPECT_GE(notice->TopTwips(), notice->iStopTop - 20);
    EXPECT_EQ(notice->frameGeometry().top(), TwipsToPixels(notice->TopTwips(), ty));
    EXPECT_TRUE(notice->Timer1.isActive());
    EXPECT_EQ(notice->windowTitle(), versionCaption) << "the count shows one second later";

    // The count starts at 20 and drops before it is shown, so the first tick shows 19 and the
    // twentieth shows 0. Closing takes a twenty-first.
    for (int left = 19; left >= 0; --left) {
        notice->Timer1_Timer();
        EXPECT_EQ(notice->windowTitle(), versionCaption + QStringLiteral("[%1秒后关闭]").arg(left));
    }
    EXPECT_TRUE(notice->isVisible()) << "the 0 is shown for a second";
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
    QSignalSpy asked(&silent, &QTcpServer::newConnection);
    // Taken while the silent server is listening, so the two addresses cannot share a port.
    const QUrl refused = closedPortPage();

    for (const QUrl &address : {refused, never}) {
        SCOPED_TRACE(address.toString().toStdString());
        QPointer<FormAD> notice = new FormAD(address, version);
        WebPane *page = Named<WebPane>(*notice, "WebAD");
        EXPECT_EQ(page->RequestedUrl(), address);
        QSignalSpy finished(page, &WebPane::LoadFinished);
        notice->show();
        if (address == refused) {
            ASSERT_TRUE(finished.wait(60000)) << "the engine reports the failed page";
            EXPECT_FALSE(finished.at(0).at(0).toBool());
        } else {
            ASSERT_TRUE(asked.wait(60000)) << "the page was asked for";
            EXPECT_EQ(finished.count(), 0);
        }
        // The waits above ran the event loop, so the real timer may have moved the window already.
        // The helper carries on from wherever it stands.
        slideToTheEnd(*notice);
        // 21 ticks: twenty to bring the count to 0 and one to close. The object outlives the close
        // until the deferred deletes are sent below.
        for (int tick = 0; tick <= 20; ++tick)
            notice->Timer1_Timer();
        deleteClosedWindows();
        EXPECT_TRUE(notice.isNull());
    }
}

// "检查更新" while the window is open: it comes forward, and neither the slide nor the
// countdown starts again.
TEST_F(NoticeTest, BroughtForwardItGoesOnWhereItWas)
{
    QPointer<FormAD> notice = new FormAD(closedPortPage(), version);
    notice->show();
    // Five ticks raise the window by 100 twips, which leaves it in the middle of the slide.
    for (int tick = 0; tick < 5; ++tick)
        notice->Timer2_Timer();
    const int top = notice->TopTwips();
    notice->BringForward();
    EXPECT_EQ(notice->TopTwips(), top);
    EXPECT_TRUE(notice->Timer2.isActive());

    slideToTheEnd(*notice);
    for (int tick = 0; tick < 3; ++tick)
        notice->Timer1_Timer();
    // Hidden, not closed, so the window and its count of 17 survive for BringForward to show
    // again.
    notice->hide();
    notice->BringForward();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->iCloseCount, 17);
    EXPECT_EQ(notice->windowTitle(), versionCaption + QStringLiteral("[17秒后关闭]"));
    EXPECT_TRUE(notice->Timer1.isActive());
    EXPECT_FALSE(notice->Timer2.isActive());
    // The deferred delete that follows is delivered by TearDown.
    notice->close();
}

} // namespace
