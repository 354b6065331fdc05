#include "config/twips.h"
#include "formad.h"
#include "noticepage.h"
#include "noticeskin.h"
#include "ui/skin/defaultskin.h"
#include "webpane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cmath>
#include <gtest/gtest.h>

#include "manualclock.h"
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

// The maker's site on loopback: accepts a request and answers it with a page only when
// told to, so a test decides when (or whether) the page arrives.
class SlowSite
{
public:
    SlowSite()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_waiting << socket;
        });
    }
    QUrl page() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/ads/ads.asp").arg(m_server.serverPort()));
    }
    bool asked() const { return !m_waiting.isEmpty(); }
    void answer()
    {
        const QByteArray body = "<html><body>notice</body></html>";
        for (QTcpSocket *socket : std::as_const(m_waiting)) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                          "Content-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        }
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_waiting;
};

// Without the maker's page the window shows its own, never the engine's error page: at
// once when the page fails, after PageWaitMs on the window's clock when it does not come;
// a page that arrives later still takes its place. The slide and countdown go on as ever.
TEST_F(NoticeTest, WithoutTheMakersPageItShowsItsOwn)
{
    // Refused at once.
    {
        QPointer<FormAD> notice = new FormAD(closedPortPage(), version);
        WebPane *page = Named<WebPane>(*notice, "WebAD");
        QSignalSpy finished(page, &WebPane::LoadFinished);
        EXPECT_FALSE(notice->showsOwnPage());
        notice->show();
        ASSERT_TRUE(finished.wait(60000)) << "the engine reports the failed page";
        EXPECT_FALSE(finished.at(0).at(0).toBool());
        EXPECT_TRUE(notice->showsOwnPage());
        EXPECT_FALSE(page->isVisible());
        const NoticePage *own = Named<NoticePage>(*notice, "NoticePage");
        EXPECT_TRUE(own->isVisible());
        EXPECT_EQ(own->geometry(), notice->rect()) << "the whole window, not the page's overhang";
        ASSERT_FALSE(own->texts().isEmpty());
        EXPECT_TRUE(own->texts().front().contains(version));
        slideToTheEnd(*notice);
        for (int tick = 0; tick <= 20; ++tick)
            notice->Timer1_Timer();
        deleteClosedWindows();
        EXPECT_TRUE(notice.isNull()) << "the countdown still closes it";
    }

    // Accepted and not answered, then answered late.
    SlowSite site;
    ManualClock clock;
    QPointer<FormAD> notice = new FormAD(site.page(), version, clock);
    WebPane *page = Named<WebPane>(*notice, "WebAD");
    QSignalSpy finished(page, &WebPane::LoadFinished);
    notice->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.asked(); }, 60000)) << "the page was asked for";
    clock.advanceMs(FormAD::PageWaitMs - 1);
    notice->Timer2_Timer();
    EXPECT_FALSE(notice->showsOwnPage()) << "still within the wait";
    clock.advanceMs(1);
    notice->Timer2_Timer();
    EXPECT_TRUE(notice->showsOwnPage());
    EXPECT_EQ(finished.count(), 0);

    site.answer();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(notice->showsOwnPage()) << "the maker's page came after all";
    EXPECT_TRUE(page->isVisible());
    clock.advanceMs(60000);
    notice->Timer1_Timer();
    EXPECT_FALSE(notice->showsOwnPage()) << "a loaded page stays";
    notice->close();
}

// The notice takes the monitor's skin: the file handed over, else the built-in look.
TEST_F(NoticeTest, ItsOwnPageWearsTheMonitorsSkin)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray darkSheet = "/* qorvinmon skin: test */\n"
                                 "QWidget { color: #e3e7eb; }\n"
                                 "FormAD { background-color: #23272c; }\n";
    const QString dark = write(QStringLiteral("dark.she"), darkSheet);
    const QString notSkin = write(QStringLiteral("plain.css"), "FormAD { color: red; }\n");
    struct Case
    {
        const char *name;
        QString path;
        QString sheet;
    };
    const Case cases[] = {
        {"the skin in use", dark, QString::fromUtf8(darkSheet)},
        {"the built-in look", QString(), DefaultSkinStyleSheet()},
        {"a file that is not a skin", notSkin, DefaultSkinStyleSheet()},
        {"a file that is gone", folder.filePath(QStringLiteral("gone.she")),
         DefaultSkinStyleSheet()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AttachNoticeSkin(c.path);
        EXPECT_EQ(qApp->styleSheet(), c.sheet);
    }

    AttachNoticeSkin(dark);
    QPointer<FormAD> notice = new FormAD(closedPortPage(), version);
    WebPane *page = Named<WebPane>(*notice, "WebAD");
    QSignalSpy finished(page, &WebPane::LoadFinished);
    notice->show();
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(notice->showsOwnPage());
    const QImage shot = notice->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, shot.height() - 3), QColor(0x23, 0x27, 0x2c)) << "the background";
    const QLabel *heading = Named<QLabel>(*notice, "NoticeHeading");
    EXPECT_EQ(heading->palette().color(heading->foregroundRole()), QColor(0xe3, 0xe7, 0xeb));
    notice->close();
    qApp->setStyleSheet(QString());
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

namespace {

// Asked for English (the monitor passes --language en), its own page reads in English,
// with no Chinese left in it.
TEST(NoticePageLanguageTest, EnglishPageHasNoChineseLeft)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/qorvinmon_notice_en.qm")));
    QCoreApplication::installTranslator(&english);
    const NoticePage page(QStringLiteral("1.0.0"));
    QCoreApplication::removeTranslator(&english);
    const QStringList texts = page.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("Qorvin Server Monitor")));
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (const QString &text : texts)
        EXPECT_FALSE(chinese.match(text).hasMatch()) << text.toStdString();
}

} // namespace
