// The real program without a display, as `qorvinmon --headless` runs: its metrics over
// loopback, its alarm lines, its history file, its refusal of a second instance and its
// stop on SIGTERM.

#include "headlessfolder.h"
#include "httpget.h"
#include "platform/instancelock.h"
#include "scriptedserver.h"
#include "webhookreceiver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The tests run the built program from a folder of its own and judge it from outside, by its
// standard error, metrics page, exit code and files. The usual order is Make, which writes the
// server list and settings, then Start, a wait for some sign of progress, and a stop. The servers
// the program talks to are objects of the test process, so long waits go through QTest::qWaitFor,
// which keeps the event loop turning. WaitMs bounds one wait in milliseconds; a condition that
// holds earlier ends it early.
constexpr int WaitMs = 30000;

// METRICS has to stay the last section: callers append a bare TOKEN= line, which then belongs to
// it, or open a further section such as ALARM after it.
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
    // The name group takes either a plain character or a backslash with the character after it, so
    // an escaped quote does not end the name. The capture stays escaped as served: a newline in a
    // name comes out as a backslash and an n. MultilineOption lets ^ and $ match at each line of
    // the page.
    static const QRegularExpression sample(
        QStringLiteral(R"re(^qorvinmon_socket_up\{id="\d+",name="((?:[^"\\]|\\.)*)".*\} (\S+)$)re"),
        QRegularExpression::MultilineOption);
    std::map<QString, QString> values;
    auto it = sample.globalMatch(QString::fromUtf8(metrics));
    while (it.hasNext()) {
        const auto match = it.next();
        // Two samples with the same name leave one entry, the later one, so a test that compares
        // the whole map needs distinct names.
        values[match.captured(1)] = match.captured(2);
    }
    return values;
}

// gtest builds a new fixture for each test, so the servers and the folder are not shared between
// tests. The folder is empty until Make is called, and Make works once per folder, because
// QFile::copy does not overwrite the executable already there. Tests that loop over cases
// therefore create a HeadlessFolder in each pass instead of using this one.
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
    // The port is chosen before the program starts because it has to be written into the settings
    // file; the tests then know where to ask.
    const quint16 metricsPort = FreeLoopbackPort();
    // A quote, a backslash and a newline are the three characters that the Prometheus text format
    // escapes in label values, so this one name covers them all.
    const QString oddName = QStringLiteral("a\"b\\c\nd");
    // Make returns an empty text on success, so comparing with QString() prints its reason when it
    // fails. Two rows point at the same answering server, which shows that rows are told apart by
    // name and not by address and port.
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
    // A zone of its own, so the alarm line's local offset is known.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Shanghai is at UTC+8 all year, so the +08:00 in the alarm pattern below holds on whatever
    // day the test runs.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Shanghai"));
    monitor.process.setProcessEnvironment(environment);
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));

    // The server called wrong accepts the connection but sends -ERR where its row expects +PONG,
    // so it counts as down just like the refused one. The last key is a raw string: it holds the
    // escaped name as the page shows it, not the name given to Make.
    const std::map<QString, QString> expected{
        {QStringLiteral("answering"), QStringLiteral("1")},
        {QStringLiteral("wrong"), QStringLiteral("0")},
        {QStringLiteral("refused"), QStringLiteral("0")},
        {QStringLiteral(R"(a\"b\\c\nd)"), QStringLiteral("1")}};
    QByteArray metrics;
    // Start returns once the process exists, which is before its endpoint listens or a run has
    // finished, so the page is fetched again until it matches. The comparison is of whole maps: a
    // missing, extra or differing server keeps it false. The last page fetched stays in metrics
    // for the failure text and for promtool.
    const bool allReported = QTest::qWaitFor(
        [&] {
            metrics = HttpGet(metricsPort, "/metrics").body;
            return socketUpByName(metrics) == expected;
        },
        WaitMs);
    EXPECT_TRUE(allReported) << metrics.toStdString() << monitor.standardError.toStdString();

    // promtool is optional: where it is not installed, this check is skipped and the rest of the
    // test still runs.
    if (const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        !promtool.isEmpty()) {
        QProcess check;
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        ASSERT_TRUE(check.waitForStarted(10000));
        check.write(metrics);
        // promtool reads its input to the end, so without closing the channel it would go on
        // waiting and the test would run into the time limit.
        check.closeWriteChannel();
        ASSERT_TRUE(check.waitForFinished(WaitMs));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    }

    // The refused server's alarm is one line naming it and its port, stamped in local time.
    const QRegularExpression refusedAlarm(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+08:00 )"
                       R"(alarm socket id=\d+ name="refused" address="127.0.0.1" port=%1 )")
            .arg(refusedPort),
        QRegularExpression::MultilineOption);
    // Standard error arrives in pieces that may split a UTF-8 character, so the bytes are
    // collected raw and the whole text is decoded again at each try.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QString::fromUtf8(monitor.standardError).contains(refusedAlarm); }, WaitMs))
        << monitor.standardError.toStdString();

    // The second program starts from the same folder while the first is still running, so this has
    // to come before the first is stopped.
    ChildProgram second;
    ASSERT_TRUE(second.Start(folder.Executable(), {QStringLiteral("--headless")}));
    ASSERT_TRUE(second.WaitForExit(WaitMs));
    EXPECT_EQ(second.process.exitCode(), 2);
    EXPECT_TRUE(second.standardError.contains("程序已在运行"))
        << second.standardError.toStdString();

    // On Unix terminate() sends SIGTERM. A process killed by the signal itself would be reported
    // as CrashExit, so NormalExit together with code 0 shows that the program handled it and left
    // by its own way out.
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
    // The line is awaited before the request is made. Asked straight after the start, the port
    // could be silent merely because the program had not got that far, and the check below would
    // prove nothing.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return monitor.standardError.contains("ALLOW_REMOTE=1"); }, WaitMs))
        << monitor.standardError.toStdString();
    EXPECT_EQ(HttpGet(metricsPort, "/metrics").status, 0);
    monitor.process.kill();
}

TEST_F(HeadlessTest, ATokenInTheSettingsFileLeavesItToItsOwner)
{
    const quint16 metricsPort = FreeLoopbackPort();
    // The appended line falls into the METRICS section, the last one that iniWithMetrics writes.
    ASSERT_EQ(folder.Make({}, iniWithMetrics(QStringLiteral("127.0.0.1:%1").arg(metricsPort))
                                  + "TOKEN=s3cret-s3cret-s3cret\r\n"),
              QString());
    const QString ini = folder.Path("VivUrireConfig.ini");
    // Group and others are given read access on purpose, before the start, so that its absence
    // afterwards can only be the program's doing and not the result of the umask the file was
    // created under.
    ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                               | QFile::ReadOther));
    ChildProgram monitor;
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return monitor.standardError.contains("只有本用户可以读写"); }, WaitMs))
        << monitor.standardError.toStdString();
    EXPECT_EQ(QFile::permissions(ini) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(HttpGet(metricsPort, "/metrics").status, 401) << "serving, and asking for the token";
    monitor.process.kill();
}

TEST_F(HeadlessTest, ATokenShorterThanSixteenCharactersIsRefusedAtStart)
{
    // The second token has 15 characters, one short of the 16 required, so it tests the edge of
    // the rule. Both are plain ASCII, which makes the byte count of qstrlen equal to the character
    // count in the message.
    for (const char *token : {"x", "fifteen-chars!!"}) {
        SCOPED_TRACE(token);
        HeadlessFolder programFolder;
        const quint16 metricsPort = FreeLoopbackPort();
        ASSERT_EQ(
            programFolder.Make({}, iniWithMetrics(QStringLiteral("127.0.0.1:%1").arg(metricsPort))
                                       + "TOKEN=" + token + "\r\n"),
            QString());
        ChildProgram monitor;
        ASSERT_TRUE(monitor.Start(programFolder.Executable(), {QStringLiteral("--headless")}));
        const QString refusal =
            QStringLiteral("TOKEN 只有 %1 个字符，至少需要 16 个").arg(qstrlen(token));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QString::fromUtf8(monitor.standardError).contains(refusal); }, WaitMs))
            << monitor.standardError.toStdString();
        EXPECT_EQ(HttpGet(metricsPort, "/metrics").status, 0) << "not serving";
        monitor.process.kill();
    }
}

// The count of finished task runs the endpoint reports, -1 when it does not answer.
int runsTotal(quint16 metricsPort)
{
    static const QRegularExpression sample(QStringLiteral(R"(^qorvinmon_runs_total (\d+)$)"),
                                           QRegularExpression::MultilineOption);
    // An answer that lacks the sample gives -1 as well. Waits of the form runsTotal(port) >= n
    // therefore just stay false while the program is starting, with no separate check that the
    // endpoint is up.
    const auto match = sample.match(QString::fromUtf8(HttpGet(metricsPort, "/metrics").body));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST_F(HeadlessTest, ARefusedServerCallsTheWebhookOnceAndAFailingReceiverHoldsNoRun)
{
    struct Case
    {
        const char *name;
        int status; // the receiver's answer; 0: it never answers
    };
    for (const Case c : {Case{"answering receiver", 200}, Case{"failing receiver", 500},
                         Case{"silent receiver", 0}}) {
        SCOPED_TRACE(c.name);
        // The receiver comes first because its URL goes into the settings file. The declaration
        // order also fixes the end of each pass: monitor is destroyed first and kills the program,
        // and only then do the folder and the receiver go away.
        WebhookReceiver receiver(c.status);
        HeadlessFolder programFolder;
        const quint16 metricsPort = FreeLoopbackPort();
        const QByteArray ini = iniWithMetrics(QStringLiteral("127.0.0.1:%1").arg(metricsPort))
                               + "[ALARM]\r\nWEBHOOK=" + receiver.url() + "\r\n";
        ASSERT_EQ(
            programFolder.Make({{QStringLiteral("answering"), QStringLiteral("127.0.0.1"),
                                 answering.port(), QStringLiteral("PING"), QStringLiteral("+PONG")},
                                {QStringLiteral("refused"), QStringLiteral("127.0.0.1"),
                                 refusedPort, QStringLiteral("PING"), QStringLiteral("+PONG")}},
                               ini),
            QString());
        ChildProgram monitor;
        ASSERT_TRUE(monitor.Start(programFolder.Executable(), {QStringLiteral("--headless")}));
        // This has to be an ASSERT, since bodies[0] is read right after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.bodies.isEmpty(); }, WaitMs))
            << monitor.standardError.toStdString();
        // A body that is not JSON, or has no server object, yields an empty object here, so the
        // comparisons below fail with a readable message.
        const QJsonObject server = QJsonDocument::fromJson(receiver.bodies[0])
                                       .object()
                                       .value(QStringLiteral("server"))
                                       .toObject();
        EXPECT_EQ(server.value(QStringLiteral("name")).toString(), QStringLiteral("refused"));
        EXPECT_EQ(server.value(QStringLiteral("port")).toInt(), refusedPort);
        // Runs go on while the receiver fails or keeps the call waiting.
        const int runs = runsTotal(metricsPort);
        EXPECT_TRUE(QTest::qWaitFor([&] { return runsTotal(metricsPort) >= runs + 2; }, WaitMs));
        // The alarm stays one series: one call (a failing receiver sees its retries, a
        // second apart, then two, four and eight).
        const int calls = c.status == 200 ? 1 : 1 + 4;
        // This is an upper limit and not an exact count, because the wait above ends after two
        // more runs, when later retries may still be due. For status 200 the limit is 1; for 500
        // and for the silent receiver it is 5, the first call and four retries.
        EXPECT_LE(receiver.bodies.size(), calls);
        // A retry repeats the first call byte for byte, so a body that differs would mean a second
        // notice and not another try of the same one.
        for (const QByteArray &body : receiver.bodies)
            EXPECT_EQ(body, receiver.bodies[0]);
    }
}

// What `qorvinmon --export-history` prints for the folder, as an administrator runs it.
QString exportedHistory(const HeadlessFolder &folder)
{
    // The checks are EXPECT because the ASSERT macros return without a value and cannot be used in
    // a function that returns one. Waiting without the event loop is enough here, as the export
    // needs nothing from the servers in this process.
    QProcess program;
    program.start(folder.Executable(), {QStringLiteral("--export-history")});
    EXPECT_TRUE(program.waitForFinished(WaitMs));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    return QString::fromUtf8(program.readAllStandardOutput());
}

// Two tests look for this text: it must be absent while the history can be written, and appear
// exactly once when it cannot.
constexpr char HistoryProblem[] = "历史记录无法写入";

// SIGTERM and SIGHUP (the terminal closed) both end the monitor with status 0 and
// every run's results written.
TEST_F(HeadlessTest, KeepsTheHistoryOfEveryRunUntilStopped)
{
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        HeadlessFolder programFolder;
        const quint16 metricsPort = FreeLoopbackPort();
        ASSERT_EQ(programFolder.Make(
                      {{QStringLiteral("answering"), QStringLiteral("127.0.0.1"), answering.port(),
                        QStringLiteral("PING"), QStringLiteral("+PONG")}},
                      iniWithMetrics(QStringLiteral("127.0.0.1:%1").arg(metricsPort))),
                  QString());
        ChildProgram monitor;
        ASSERT_TRUE(monitor.Start(programFolder.Executable(), {QStringLiteral("--headless")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return runsTotal(metricsPort) >= 3; }, WaitMs))
            << monitor.standardError.toStdString();
        // The count is read again just before the signal, as it may have passed 3 by now. A run
        // that ends between this reading and the signal only adds a line, hence "at least" in the
        // check on the file.
        const int runs = runsTotal(metricsPort);
        ::kill(pid_t(monitor.process.processId()), signalNumber);
        ASSERT_TRUE(monitor.WaitForExit(WaitMs));
        // The default action of both signals is to end the process, which QProcess would report as
        // CrashExit, so this fails for a signal that is left unhandled.
        EXPECT_EQ(monitor.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(monitor.process.exitCode(), 0);
        EXPECT_FALSE(monitor.standardError.contains(HistoryProblem))
            << monitor.standardError.toStdString();

        // Every run counted before the signal is in the file, the last ones too.
        const QString okLine = QStringLiteral(",answering,127.0.0.1,%1,ok,").arg(answering.port());
        // The export runs after the monitor has exited, so results written during the stop are
        // included. With one server in the list each run gives one line: if 5 runs were counted,
        // at least 5 matching lines are expected.
        const QString csv = exportedHistory(programFolder);
        EXPECT_GE(csv.count(okLine), runs) << csv.toStdString();
    }
}

// Started by a service manager with standard input, output and error closed, the monitor
// runs: nothing it opens takes those numbers.
TEST_F(HeadlessTest, RunsWithItsStandardDescriptorsClosed)
{
    const quint16 metricsPort = FreeLoopbackPort();
    ASSERT_EQ(folder.Make({{QStringLiteral("answering"), QStringLiteral("127.0.0.1"),
                            answering.port(), QStringLiteral("PING"), QStringLiteral("+PONG")}},
                          iniWithMetrics(QStringLiteral("127.0.0.1:%1").arg(metricsPort))),
              QString());
    ChildProgram monitor;
    // The shell puts the argument after the command text into $0, so the path needs no quoting
    // inside the script. The three redirections close descriptors 0, 1 and 2, and a later open
    // takes the lowest free number, which is how a file could land on them. exec replaces the
    // shell, so the process that terminate() reaches below is the monitor itself.
    ASSERT_TRUE(
        monitor.Start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --headless <&- >&- 2>&-"),
                       folder.Executable()}));
    // With standard error closed the program cannot report anything there, so the run counter is
    // the sign of life used here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runsTotal(metricsPort) >= 2; }, WaitMs));
    EXPECT_EQ(monitor.process.state(), QProcess::Running);
    monitor.process.terminate();
    ASSERT_TRUE(monitor.WaitForExit(WaitMs));
    EXPECT_EQ(monitor.process.exitCode(), 0);
    EXPECT_GE(exportedHistory(folder).count(u'\n'), 2) << "the runs were written";
}

// Another program holds the server list write-locked at the start: the monitor says so,
// tries again, and monitors every server once the lock is gone.
TEST_F(HeadlessTest, AWriteLockedServerListIsTriedAgainUntilReleased)
{
    const quint16 metricsPort = FreeLoopbackPort();
    ASSERT_EQ(folder.Make({{QStringLiteral("refused"), QStringLiteral("127.0.0.1"), refusedPort,
                            QStringLiteral("PING"), QStringLiteral("+PONG")}},
                          iniWithMetrics(QStringLiteral("127.0.0.1:%1").arg(metricsPort))),
              QString());
    sqlite3 *locker = nullptr;
    ASSERT_EQ(sqlite3_open(folder.Path("ServerList.mdb").toUtf8().constData(), &locker), SQLITE_OK);
    // "begin exclusive" takes the lock at once, where a plain "begin" would wait for the first
    // statement that needs it. It has to be held before the monitor starts, or the first try to
    // open the list could succeed.
    ASSERT_EQ(sqlite3_exec(locker, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    ChildProgram monitor;
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));
    // The result is kept and asserted only after the lock is released and the connection closed,
    // because a failing ASSERT leaves the test at once and would skip both.
    const bool said = QTest::qWaitFor(
        [&] { return QString::fromUtf8(monitor.standardError).contains(QStringLiteral("重试")); },
        WaitMs);
    // Meanwhile the endpoint serves and says the list is not loaded.
    const QByteArray whileLocked = HttpGet(metricsPort, "/metrics").body;
    sqlite3_exec(locker, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    ASSERT_TRUE(said) << monitor.standardError.toStdString();
    // The newlines on both sides make this match the whole sample line, and not a HELP or TYPE
    // line that mentions the same name.
    EXPECT_TRUE(whileLocked.contains("\nqorvinmon_serverlist_loaded 0\n"))
        << whileLocked.toStdString();
    // The only server in the list refuses connections, so its alarm shows that the list was loaded
    // after the release and that runs have begun.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return monitor.standardError.contains("alarm socket id="); }, WaitMs))
        << monitor.standardError.toStdString();
    EXPECT_TRUE(monitor.standardError.contains("服务器列表已载入"));
    EXPECT_EQ(monitor.standardError.count("数据库：连接失败"), 1) << "said once";
    EXPECT_TRUE(
        HttpGet(metricsPort, "/metrics").body.contains("\nqorvinmon_serverlist_loaded 1\n"));
    monitor.process.terminate();
    ASSERT_TRUE(monitor.WaitForExit(WaitMs));
    EXPECT_EQ(monitor.process.exitCode(), 0);
}

TEST_F(HeadlessTest, AHistoryFileThatCannotBeWrittenIsOneLineAndMonitoringGoesOn)
{
    const quint16 metricsPort = FreeLoopbackPort();
    ASSERT_EQ(folder.Make({{QStringLiteral("answering"), QStringLiteral("127.0.0.1"),
                            answering.port(), QStringLiteral("PING"), QStringLiteral("+PONG")}},
                          iniWithMetrics(QStringLiteral("127.0.0.1:%1").arg(metricsPort))),
              QString());
    // A folder where the file would be: sqlite cannot open it, every run fails to write.
    ASSERT_TRUE(QDir().mkdir(folder.Path("History.db")));
    ChildProgram monitor;
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));
    // Four runs are awaited so that several writes have failed by then; after a single failure,
    // the count of one message checked below would say little.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runsTotal(metricsPort) >= 4; }, WaitMs))
        << monitor.standardError.toStdString();
    // The way cleared: the log says when history is written again.
    ASSERT_TRUE(QDir().rmdir(folder.Path("History.db")));
    const QByteArray writable = QStringLiteral("历史记录已恢复写入：").toUtf8();
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.standardError.contains(writable); }, WaitMs))
        << monitor.standardError.toStdString();
    monitor.process.terminate();
    ASSERT_TRUE(monitor.WaitForExit(WaitMs));
    EXPECT_EQ(monitor.process.exitCode(), 0);
    // The log is counted after the exit, when WaitForExit has collected the rest of the output, so
    // a message repeated while stopping would be counted too.
    const QString log = QString::fromUtf8(monitor.standardError);
    EXPECT_EQ(log.count(QString::fromUtf8(HistoryProblem)), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(folder.Path("History.db"))) << log.toStdString();
    EXPECT_EQ(log.count(QString::fromUtf8(writable)), 1) << log.toStdString();
}

// `qorvinmon --export-servers` / `--import-servers`: the real program without a display.
TEST_F(HeadlessTest, ServerListVerbsExportAndImportWithoutADisplay)
{
    // The first row needs the whole of CSV quoting: quotes and non-ASCII text in the name, line
    // breaks in the request. The second has an IPv6 address and the HEX: and ASC: forms, which
    // have to come through as text.
    ASSERT_EQ(folder.Make({{QStringLiteral("本机\"web\""), QStringLiteral("127.0.0.1"), 80,
                            QStringLiteral("HEAD / HTTP/1.0\r\n\r\n"), QStringLiteral("200 OK")},
                           {QStringLiteral("hex"), QStringLiteral("::1"), 6379,
                            QStringLiteral("HEX:50494E47"), QStringLiteral("ASC:43:80")}},
                          QByteArray()),
              QString());
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A test run may itself set this variable, for instance to offscreen, and inheriting it would
    // hide that a verb needs a display.
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The exit status is checked as well as the code, since the code means nothing after a crash.
    const auto run = [&](const QStringList &arguments, QByteArray *out = nullptr) {
        QProcess program;
        program.setProcessEnvironment(noDisplay);
        program.start(folder.Executable(), arguments);
        EXPECT_TRUE(program.waitForFinished(WaitMs));
        if (out)
            *out = program.readAllStandardOutput();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
            << program.readAllStandardError().toStdString();
        return program.exitCode();
    };
    const QString csv = folder.Path("servers.csv");
    ASSERT_EQ(run({QStringLiteral("--export-servers"), csv}), 0);
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    // The export starts with the UTF-8 byte order mark. The \xBF escape ends before "name" only
    // because n is not a hexadecimal digit; a header starting with a letter from a to f would be
    // swallowed into it.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFname,address,port,request,reply,enabled\r\n"));
    EXPECT_TRUE(
        bytes.contains("\"本机\"\"web\"\"\",127.0.0.1,80,\"HEAD / HTTP/1.0\r\n\r\n\",200 OK,1"))
        << bytes.toStdString();

    // Into the same list again, with one bad line: verdicts printed, nothing duplicated.
    QFile edited(folder.Path("edited.csv"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(bytes + "bad,127.0.0.1,70000,,,1\r\nnew,127.0.0.2,22,,SSH-,1\r\n");
    edited.close();
    QByteArray verdicts;
    // Status 2 goes with an import where a line was refused and the others were still taken; a
    // file refused as a whole gives 1 further down.
    EXPECT_EQ(run({QStringLiteral("--import-servers"), edited.fileName()}, &verdicts), 2);
    const QString report = QString::fromUtf8(verdicts);
    EXPECT_TRUE(report.contains(QStringLiteral("第2行：已存在相同的服务器，跳过")))
        << verdicts.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("第6行：端口不在 1..65535：70000")))
        << verdicts.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("第7行：导入"))) << verdicts.toStdString();
    ASSERT_EQ(run({QStringLiteral("--export-servers"), csv}), 0);
    QFile again(csv);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QByteArray afterImport = bytes + "new,127.0.0.2,22,,SSH-,1\r\n";
    // Comparing all the bytes shows in one step that the new server was added last, that the two
    // known ones were not doubled and that the bad line left no trace.
    EXPECT_EQ(again.readAll(), afterImport);

    // UTF-8 with one Latin-1 byte on line 3: the file is refused whole, nothing is written.
    QFile mixed(folder.Path("mixed.csv"));
    ASSERT_TRUE(mixed.open(QIODevice::WriteOnly));
    mixed.write("name,address,port,request,reply,enabled\r\n本机,127.0.0.3,80,,,1\r\n"
                "Caf\xE9,127.0.0.4,80,,,1\r\n");
    mixed.close();
    EXPECT_EQ(run({QStringLiteral("--import-servers"), mixed.fileName()}, &verdicts), 1);
    EXPECT_TRUE(QString::fromUtf8(verdicts).contains(QStringLiteral("第3行")))
        << verdicts.toStdString();
    ASSERT_EQ(run({QStringLiteral("--export-servers"), csv}), 0);
    QFile unchanged(csv);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), afterImport);
}

// The verbs as an administrator's script runs them: a Latin-1 file is not guessed into
// GB18030, `--encoding` reads it as written, and an export never replaces what is not a
// regular file.
TEST_F(HeadlessTest, ServerListVerbsTakeNoEncodingGuessAndWriteOnlyRegularFiles)
{
    ASSERT_EQ(folder.Make({{QStringLiteral("one"), QStringLiteral("127.0.0.1"), 80,
                            QStringLiteral("GET"), QStringLiteral("200")}},
                          QByteArray()),
              QString());
    const auto run = [&](const QStringList &arguments, QByteArray *err = nullptr) {
        QProcess program;
        program.start(folder.Executable(), arguments);
        EXPECT_TRUE(program.waitForFinished(WaitMs));
        if (err)
            *err = program.readAllStandardError();
        return program.exitCode();
    };
    QFile latin(folder.Path("latin.csv"));
    ASSERT_TRUE(latin.open(QIODevice::WriteOnly));
    // The byte FC never occurs in valid UTF-8, so the file cannot pass as such and the import has
    // to ask for the encoding.
    latin.write("name,address,port,request,reply,enabled\r\nM\xFCller,127.0.0.9,80,,,1\r\n");
    latin.close();
    QByteArray err;
    EXPECT_EQ(run({QStringLiteral("--import-servers"), latin.fileName()}, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("--encoding"))) << err.toStdString();
    // An unknown encoding name gives 64, a status apart from the 1 of a refused file, so a script
    // can tell a wrong command from wrong data.
    EXPECT_EQ(run({QStringLiteral("--import-servers"), latin.fileName(),
                   QStringLiteral("--encoding"), QStringLiteral("ebcdic")}),
              64);
    // This call joins option and value with an equals sign, while the one above passes them as two
    // arguments, so both spellings are covered.
    EXPECT_EQ(run({QStringLiteral("--import-servers"), latin.fileName(),
                   QStringLiteral("--encoding=latin1")}),
              0);
    const QString csv = folder.Path("servers.csv");
    ASSERT_EQ(run({QStringLiteral("--export-servers"), csv}), 0);
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // The export is UTF-8 again: the single byte FC read as Latin-1 comes back as the two bytes C3
    // BC.
    EXPECT_TRUE(exported.readAll().contains(QStringLiteral("Müller,127.0.0.9").toUtf8()));

    const QString fifo = folder.Path("fifo");
    // Opening a pipe for writing blocks while nobody reads it, so an export that simply opened its
    // target would hang here until WaitMs runs out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString subfolder = folder.Path("folder");
    ASSERT_TRUE(QDir().mkdir(subfolder));
    for (const QString &target : {fifo, subfolder}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(run({QStringLiteral("--export-servers"), target}, &err), 1);
        EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("不是普通文件")))
            << err.toStdString();
    }
    // isFile() would be true if the export had put a regular file in the place of the pipe, so
    // checking only that the path exists would not be enough.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile()) << "still the pipe";
    EXPECT_TRUE(QFileInfo(subfolder).isDir());
}

TEST_F(HeadlessTest, TheDesktopProgramRefusesAFolderInUse)
{
    ASSERT_EQ(folder.Make({}, QByteArray()), QString());
    InstanceLock running;
    // The test process takes the lock itself and so plays the running program. The lock is
    // declared before desktop, so it is still held when the destructor of desktop kills the
    // program waiting at its message box.
    ASSERT_EQ(running.Lock(folder.Path(".")), InstanceLock::Outcome::Locked);
    ChildProgram desktop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the desktop program come up, message box included, on a machine
    // without a display.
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
