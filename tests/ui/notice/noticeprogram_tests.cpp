// The notice window as the monitor shows it: the real notice program, started from the
// program folder, asking a loopback site for its page.

#include "app/formloading.h"
#include "app/formmain.h"
#include "ui/menutools/modulehttp.h"
#include "ui/notice/noticeprogram.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

#include "categorylog.h"
#include "namedchild.h"
#include "programfolder.h"

namespace {

// The maker's site on loopback: records the path of every page asked for and never
// answers, so the page stays loading for as long as a test needs.
class SilentSite
{
public:
    SilentSite()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received[socket] += socket->readAll();
                    const QByteArray &request = m_received[socket];
                    if (request.contains("\r\n\r\n") && !m_counted.contains(socket)) {
                        m_counted << socket;
                        paths << QString::fromLatin1(request.split(' ').value(1));
                    }
                });
            }
        });
    }
    QString Address() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

    QStringList paths;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_received;
    QList<QTcpSocket *> m_counted;
};

bool processRuns(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

class NoticeProgramTest : public ::testing::Test
{
protected:
    // The engine finds no graphics card on test machines; it draws in software.
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void SetUp() override { ModuleHTTP::SetSiteForTesting(site.Address()); }
    void TearDown() override { ModuleHTTP::SetSiteForTesting(QString()); }

    // The built notice program, where the monitor looks for it.
    bool installNotice() const
    {
        return QFile::link(QStringLiteral(QORVINMON_NOTICE_PROGRAM),
                           folder.Path(QStringLiteral("qorvinmon_notice")));
    }

    ProgramFolder folder;
    SilentSite site;
};

TEST_F(NoticeProgramTest, OneProgramPerOpenWindowThatEndsWithTheMonitor)
{
    ASSERT_TRUE(installNotice());
    CategoryLog log("qorvinmon.notice");
    NoticeProgram notice;
    EXPECT_FALSE(notice.IsOpen());
    notice.Show(site.Address() + QStringLiteral("/ads/ads.asp"), QStringLiteral("1.0.0"));
    ASSERT_TRUE(notice.IsOpen());
    const qint64 first = notice.ProcessId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !site.paths.isEmpty(); }, 60000));
    EXPECT_EQ(site.paths, QStringList{QStringLiteral("/ads/ads.asp")});

    // Shown again while open: the same program, told to bring its window forward.
    notice.Show(site.Address() + QStringLiteral("/ads/ads.asp"), QStringLiteral("1.0.0"));
    EXPECT_EQ(notice.ProcessId(), first);
    EXPECT_TRUE(processRuns(first));

    // The monitor's end closes it: the notice program ends by itself, without a failure.
    QSignalSpy closed(&notice, &NoticeProgram::Closed);
    notice.End();
    ASSERT_TRUE(closed.wait(20000));
    EXPECT_FALSE(notice.IsOpen());
    EXPECT_EQ(notice.ProcessId(), 0);
    EXPECT_FALSE(processRuns(first));
    EXPECT_EQ(log.messages(), QStringList());

    // Closed, it starts anew and asks for the page again.
    notice.Show(site.Address() + QStringLiteral("/ads/ads.asp"), QStringLiteral("1.0.0"));
    ASSERT_TRUE(notice.IsOpen());
    EXPECT_NE(notice.ProcessId(), first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return site.paths.size() == 2; }, 60000));
}

// Whatever is wrong with the notice program, the monitor goes on and says so once.
TEST_F(NoticeProgramTest, AMissingOrBrokenProgramCostsOnlyTheNoticeAndIsLoggedOnce)
{
    struct Case
    {
        const char *name;
        QByteArray script; // empty: no notice program at all
        bool executable;
        const char *logged;
    };
    const Case cases[] = {
        {"missing", {}, false, "could not be started"},
        {"not executable", "#!/bin/sh\nexit 0\n", false, "could not be started"},
        {"fails", "#!/bin/sh\nexit 3\n", true, "ended with exit code 3"},
        {"crashes", "#!/bin/sh\nkill -SEGV $$\n", true, "ended abnormally"},
    };
    const QString path = folder.Path(QStringLiteral("qorvinmon_notice"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (!c.script.isEmpty()) {
            ASSERT_TRUE(folder.Write(QStringLiteral("qorvinmon_notice"), c.script));
            QFile::setPermissions(path, c.executable ? QFile::ReadOwner | QFile::ExeOwner
                                                     : QFile::ReadOwner);
        }
        CategoryLog log("qorvinmon.notice");
        NoticeProgram notice;
        QSignalSpy closed(&notice, &NoticeProgram::Closed);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            notice.Show(site.Address() + QStringLiteral("/ads/ads.asp"), QStringLiteral("1.0.0"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == attempt; }, 10000));
            EXPECT_FALSE(notice.IsOpen());
        }
        ASSERT_EQ(log.messages().size(), 1) << log.messages().join(u'\n').toStdString();
        EXPECT_TRUE(log.messages().front().contains(QString::fromLatin1(c.logged)))
            << log.messages().front().toStdString();
        EXPECT_TRUE(log.messages().front().contains(path));
    }
}

// "检查更新" and the start-up both show the notice through the notice program; the
// splash does it after the skin step and before it shows the main window.
TEST_F(NoticeProgramTest, TheSplashAndTheHelpMenuShowTheNotice)
{
    ASSERT_TRUE(installNotice());
    const QByteArray skin =
        "/* qorvinmon skin: test */\nQMainWindow { background-color: #405060; }\n";
    ASSERT_TRUE(folder.Write(QStringLiteral("Skin/b.she"), skin));
    ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"), "[SETUP]\nSKIN=b.she\n"));

    QPointer<FormLoading> splash = new FormLoading;
    std::unique_ptr<FormMain> main(splash->mainWindow());
    main->SetProcessEnderForTesting([] {});
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skin));
    ASSERT_TRUE(main->Notice().IsOpen());
    EXPECT_FALSE(main->isVisible());
    const qint64 first = main->Notice().ProcessId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !site.paths.isEmpty(); }, 60000));
    EXPECT_EQ(site.paths, QStringList{QStringLiteral("/ads/ads.asp")});
    // The notice wears the skin in use: it is handed the skin's file.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(first));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    ASSERT_GE(arguments.size(), 4);
    EXPECT_TRUE(arguments[3].endsWith("/Skin/b.she")) << arguments[3].toStdString();

    splash->show();
    splash->Timer1_Timer();
    EXPECT_TRUE(main->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());

    QAction *check = Named<QAction>(*main, "Menu_Check");
    ASSERT_TRUE(check->isEnabled());
    check->trigger();
    EXPECT_EQ(main->Notice().ProcessId(), first);

    QSignalSpy closed(&main->Notice(), &NoticeProgram::Closed);
    main->Notice().End();
    ASSERT_TRUE(closed.wait(20000));
    check->trigger();
    ASSERT_TRUE(main->Notice().IsOpen());
    const qint64 second = main->Notice().ProcessId();
    EXPECT_NE(second, first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return site.paths.size() == 2; }, 60000));

    // The window's end takes the notice along.
    main.reset();
    qApp->setStyleSheet(QString());
    EXPECT_FALSE(processRuns(second));
}

} // namespace
