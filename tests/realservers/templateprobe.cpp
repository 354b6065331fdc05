// Probes real servers with the shipped request templates the way the monitor does: the
// template is looked up in a server database, saved as a server, loaded into the monitor
// table and probed by task runs (TcpClient, the request encoding, the first-reply grading).
//
// usage: templateprobe <database> <rounds> <name>,<template port>,<host>,<port> ...
//
// The database is copied first; the given file is never changed. One line per target and
// round: "<name> <round> PASS|FAIL <status> | <received data>". Exit status 0 when every
// target passed every round, 1 when one did not, 2 when the probe could not be set up.

#include "engine/monitorengine.h"
#include "recordingscreen.h"
#include "store/loadserverlist.h"
#include "store/moduledb.h"
#include "store/modulegetpostdata.h"
#include "store/statements.h"
#include "table/columns.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

const QString CorrectReply = QStringLiteral("已收到正确的回应包");
const QStringList Unfinished = {QStringLiteral("正在尝试连接服务器"),
                                QStringLiteral("已发送数据包,等待回应...")};

// Longer than any of these servers takes to answer on loopback, shorter than the wait
// for a round, so an unanswered attempt is recorded as a time-out by the next task run.
constexpr int TimeoutMs = 3000;
constexpr int RoundWaitMs = 4000;
// The servers finish their side of each connection (a login, a goodbye) before the next
// round, so a server that counts broken connections sees them one at a time.
constexpr int PauseBetweenRoundsMs = 400;

struct Target
{
    QString name;
    QString templatePort;
    QString host;
    QString port;
};

void fail(const QString &text)
{
    std::fprintf(stderr, "templateprobe: %s\n", qPrintable(text));
}

// Control characters as \xNN, so a binary greeting stays on one line.
QString printable(const QString &text)
{
    QString out;
    for (const QChar c : text.left(160)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void runEvents(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool roundFinished(const MonitorEngine &engine)
{
    for (int i = 1; i <= engine.Table().RowCount(); ++i) {
        if (Unfinished.contains(engine.Table().CellText(i, Column::Status).value_or(QString())))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        fail(QStringLiteral("usage: templateprobe <database> <rounds> "
                            "<name>,<template port>,<host>,<port> ..."));
        return 2;
    }
    const int rounds = args[1].toInt();
    std::vector<Target> targets;
    for (const QString &targetText : args.mid(2)) {
        const QStringList parts = targetText.split(u',');
        if (parts.size() != 4) {
            fail(QStringLiteral("target is not name,template port,host,port: ") + targetText);
            return 2;
        }
        targets.push_back({parts[0], parts[1], parts[2], parts[3]});
    }

    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("ServerList.mdb"));
    if (!folder.isValid() || !QFile::copy(args[0], database)) {
        fail(QStringLiteral("cannot copy ") + args[0]);
        return 2;
    }
    RecordingScreen screen;
    ModuleDB::sDBPath = database;
    ModuleDB::OpenDB(screen);
    if (ModuleDB::Conn.State() != DbState::Open) {
        fail(QStringLiteral("cannot open ") + database);
        return 2;
    }

    // The sample server of the shipped list is not probed.
    if (const QString error = ModuleDB::ExecuteSQL({QStringLiteral("delete from ServerList"), {}});
        !error.isEmpty()) {
        fail(error);
        return 2;
    }
    // Each target becomes a server with its port's template, as the add dialog's
    // template button fills it in.
    for (const Target &target : targets) {
        const PostDataInfo info = GetPostData(target.templatePort);
        if (info.SendData.isEmpty()) {
            fail(QStringLiteral("no template for port ") + target.templatePort);
            return 2;
        }
        std::printf("%s template %s: %s | expects %s\n", qPrintable(target.name),
                    qPrintable(target.templatePort), qPrintable(printable(info.SendData)),
                    qPrintable(printable(info.ReplyData)));
        const ServerFields fields{target.name,   target.host,    target.port,
                                  info.SendData, info.ReplyData, true};
        if (const QString error = ModuleDB::ExecuteSQL(InsertServer(fields)); !error.isEmpty()) {
            fail(error);
            return 2;
        }
    }

    MonitorEngine engine(screen);
    engine.Settings().iTimerN = 0; // every tick is a task run
    engine.Settings().iTimeOut = TimeoutMs;
    engine.Settings().iReplyLim = 32767;
    engine.Settings().iPingLim = 32767;
    LoadServerList(engine.Table(), engine, SelectMonitoredServers());
    // Monitoring is switched on as by the start button, but the ticks are this program's:
    // the timer itself never fires, one tick is one task run.
    engine.TaskTimer().setInterval(std::chrono::hours(24));
    engine.CmdStart();
    if (engine.Table().RowCount() != int(targets.size())) {
        fail(QStringLiteral("the monitor table did not load every target"));
        return 2;
    }

    std::map<QString, int> passes;
    for (int round = 1; round <= rounds; ++round) {
        engine.TimerProc_Timer();
        const QDeadlineTimer deadline(RoundWaitMs);
        while (!roundFinished(engine) && !deadline.hasExpired())
            runEvents(20);
        for (int i = 1; i <= engine.Table().RowCount(); ++i) {
            const QString name =
                engine.Table().CellText(i, Column::DisplayName).value_or(QString());
            const QString status = engine.Table().CellText(i, Column::Status).value_or(QString());
            const QString received =
                engine.Table().CellToolTip(i, Column::ReplyData).value_or(QString());
            const bool passed = status == CorrectReply;
            passes[name] += passed ? 1 : 0;
            std::printf("%s %d %s %s | %s\n", qPrintable(name), round, passed ? "PASS" : "FAIL",
                        qPrintable(printable(status)), qPrintable(printable(received)));
            // The next round's tooltip shows only what that round received.
            engine.Table().SetCellToolTip(i, Column::ReplyData, QString());
        }
        std::fflush(stdout);
        runEvents(PauseBetweenRoundsMs);
    }

    bool allPassed = true;
    for (const Target &target : targets) {
        const int passed = passes[target.name];
        std::printf("%s passed %d of %d\n", qPrintable(target.name), passed, rounds);
        allPassed = allPassed && passed == rounds;
    }
    ModuleDB::CloseDB();
    return allPassed ? 0 : 1;
}
