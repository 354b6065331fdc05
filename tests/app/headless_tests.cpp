// The real program without a display, as `qorvinmon --headless` runs: its metrics over
// loopback, its alarm lines, its refusal of a second instance and its stop on SIGTERM.

#include "headlessfolder.h"
#include "httpget.h"
#include "platform/instancelock.h"
#include "scriptedserver.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 30000;

QByteArray iniWithMetrics(const QString &listen)
{
    return QStringLiteral("[SETTING]\r\nITIMERN=1\r\nIREPLYLIM=1\r\nIPINGLIM=5\r\n"
                          "[SETUP]\r\nITIMEOUT=2000\r\nPLAYSND=0\r\n"
                          "[METRICS]\r\nLISTEN=%1\r\n")
        .arg(listen)
        .toUtf8();
}

// The value of each qorvinmon_socket_up sample, by the server's name label.
std::map<QString, QString> socketUpByName(const QByteArray &metrics)
{
    static const QRegularExpression sample(
        QStringLiteral(R"re(^qorvinmon_socket_up\{id="\d+",name="((?:[^"\\]|\\.)*)".*\} (\S+)$)re"),
        QRegularExpression::MultilineOption);
    std::map<QString, QString> values;
    auto it = sample.globalMatch(QString::fromUtf8(metrics));
    while (it.hasNext()) {
        const auto match = it.next();
        values[match.captured(1)] = match.captured(2);
    }
    return values;
}

class HeadlessTest : public ::testing::Test
{
protected:
    ScriptedServer answering{ScriptedServer::Behaviour::Answer, "+PONG\r\n"};
    ScriptedServer wrongReply{ScriptedServer::Behaviour::Answer, "-ERR\r\n"};
    const quint16 refusedPort = RefusedPort();
    HeadlessFolder folder;
};

TEST_F(HeadlessTest, ServesMetricsLogsAlarmsRefusesASecondInstanceAndStopsOnSigterm)
{
    const quint16 metricsPort = FreeLoopbackPort();
    const QString oddName = QStringLiteral("a\"b\\c\nd");
    ASSERT_EQ(folder.Make({{QStringLiteral("answering"), QStringLiteral("127.0.0.1"),
                            answering.port(), QStringLiteral("PING"), QStringLiteral("+PONG")},
                           {QStringLiteral("wrong"), QStringLiteral("127.0.0.1"), wrongReply.port(),
                            QStringLiteral("PING"), QStringLiteral("+PONG")},
                           {QStringLiteral("refused"), QStringLiteral("127.0.0.1"), refusedPort,
                            QStringLiteral("PING"), QStringLiteral("+PONG")},
                           {oddName, QStringLiteral("127.0.0.1"), answering.port(),
                            QStringLiteral("PING"), QStringLiteral("+PONG")}},
                          iniWithMetrics(QStringLiteral("127.0.0.1:%1").arg(metricsPort))),
              QString());
    ChildProgram monitor;
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));

    const std::map<QString, QString> expected{
        {QStringLiteral("answering"), QStringLiteral("1")},
        {QStringLiteral("wrong"), QStringLiteral("0")},
        {QStringLiteral("refused"), QStringLiteral("0")},
        {QStringLiteral(R"(a\"b\\c\nd)"), QStringLiteral("1")}};
    QByteArray metrics;
    const bool allReported = QTest::qWaitFor(
        [&] {
            metrics = HttpGet(metricsPort, "/metrics").body;
            return socketUpByName(metrics) == expected;
        },
        WaitMs);
    EXPECT_TRUE(allReported) << metrics.toStdString() << monitor.standardError.toStdString();

    if (const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        !promtool.isEmpty()) {
        QProcess check;
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        ASSERT_TRUE(check.waitForStarted(10000));
        check.write(metrics);
        check.closeWriteChannel();
        ASSERT_TRUE(check.waitForFinished(WaitMs));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    }

    // The refused server's alarm is one line naming it and its port.
    const QString refusedAlarm =
        QStringLiteral(R"(alarm socket id=\d+ name="refused" address="127.0.0.1" port=%1 )")
            .arg(refusedPort);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return QString::fromUtf8(monitor.standardError)
                .contains(QRegularExpression(refusedAlarm));
        },
        WaitMs))
        << monitor.standardError.toStdString();

    ChildProgram second;
    ASSERT_TRUE(second.Start(folder.Executable(), {QStringLiteral("--headless")}));
    ASSERT_TRUE(second.WaitForExit(WaitMs));
    EXPECT_EQ(second.process.exitCode(), 2);
    EXPECT_TRUE(second.standardError.contains("程序已在运行"))
        << second.standardError.toStdString();

    monitor.process.terminate();
    ASSERT_TRUE(monitor.WaitForExit(WaitMs));
    EXPECT_EQ(monitor.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(monitor.process.exitCode(), 0);
}

TEST_F(HeadlessTest, RemoteListenWithoutPermissionServesNothingAndSaysWhy)
{
    const quint16 metricsPort = FreeLoopbackPort();
    ASSERT_EQ(folder.Make({}, iniWithMetrics(QStringLiteral("0.0.0.0:%1").arg(metricsPort))),
              QString());
    ChildProgram monitor;
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return monitor.standardError.contains("ALLOW_REMOTE=1"); }, WaitMs))
        << monitor.standardError.toStdString();
    EXPECT_EQ(HttpGet(metricsPort, "/metrics").status, 0);
    monitor.process.kill();
}

TEST_F(HeadlessTest, TheDesktopProgramRefusesAFolderInUse)
{
    ASSERT_EQ(folder.Make({}, QByteArray()), QString());
    InstanceLock running;
    ASSERT_EQ(running.Lock(folder.Path(".")), InstanceLock::Outcome::Locked);
    ChildProgram desktop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    desktop.process.setProcessEnvironment(environment);
    ASSERT_TRUE(desktop.Start(folder.Executable(), {}));
    // The refusal also shows in a message box, which waits for a click: the line on
    // standard error tells it came.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return desktop.standardError.contains("程序已在运行"); }, WaitMs))
        << desktop.standardError.toStdString();
}

} // namespace
