// Benchmark of whole task runs: wall time of the run, the longest stall of the event
// loop while it runs, and peak memory; probes through the socket probe's handlers; and a
// run over addresses that never answer echoes, against the 200 ms per echo that the
// design costs.
//
//   bench_taskcycle              all measurements (the silent run needs root and unshare)
//   bench_taskcycle --serve      internal: the answering server process
//   bench_taskcycle --silent N   internal: N rows inside a namespace that ignores echoes

#include "engine/monitorengine.h"
#include "platform/tcpclient.h"
#include "table/monitorscreen.h"
#include "table/timestamp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

class NullScreen final : public MonitorScreen
{
public:
    void SetPanelText(int, const QString &) override {}
    void SetCaption(const QString &) override {}
    void SetTrayTip(const QString &) override {}
    void SetStartCaption(const QString &) override {}
    void ShowMsg(const QString &, const QString &) override {}
    void SetColor() override {}
};

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void raiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int serve()
{
    raiseFileLimit();
    QTcpServer server;
    server.setMaxPendingConnections(10000);
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("PONG\r\n");
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    std::printf("%u\n", server.serverPort());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

struct RunFigures
{
    qint64 runMs = 0;
    qint64 longestStallMs = 0;
    qint64 allAnsweredMs = -1;
};

RunFigures measureRun(MonitorEngine &engine, int rows)
{
    RunFigures figures;
    QElapsedTimer sinceTick;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    heartbeat.start();
    engine.CmdStart();
    QElapsedTimer run;
    run.start();
    sinceTick.start();
    engine.TimerProc_Timer();
    figures.runMs = run.elapsed();
    figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.elapsed());
    while (engine.table.iReplyCount < rows && run.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (engine.table.iReplyCount >= rows)
        figures.allAnsweredMs = run.elapsed();
    engine.CmdStart();
    return figures;
}

void fillRows(MonitorEngine &engine, int rows, quint16 port)
{
    MonitorTable &t = engine.table;
    for (int r = 1; r <= rows; ++r) {
        const int i = t.AppendRow(QString::number(r), true);
        t.SetCellText(i, Column::IPAddress, QStringLiteral("127.0.0.1"));
        t.SetCellText(i, Column::Port, QString::number(port));
        t.SetCellText(i, Column::ReplyTime, QStringLiteral("0"));
        t.SetCellText(i, Column::ReplyErr, QStringLiteral("0"));
        t.SetCellText(i, Column::PingErr, QStringLiteral("0"));
        t.SetCellText(i, Column::PostData, QStringLiteral("PING\r\n"));
        t.SetCellText(i, Column::ReplyData, QStringLiteral("PONG"));
        engine.CreateConnection(i);
    }
}

// Probes only, without echoes: every row connects, sends, and has its reply graded by
// the socket probe's handlers.
void measureProbes(quint16 port, int rows)
{
    NullScreen screen;
    MonitorEngine engine(screen);
    fillRows(engine, rows, port);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= rows; ++i) {
        TcpClient *client = engine.Connection(i);
        client->Close();
        client->Connect(QStringLiteral("127.0.0.1"), port);
        engine.table.SetCellText(i, Column::ReplyTime, NowStamp());
    }
    while (engine.table.iReplyCount < rows && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 ms = clock.elapsed();
    int correct = 0;
    for (int i = 1; i <= rows; ++i)
        correct += engine.table.CellText(i, Column::Status) == QStringLiteral("已收到正确的回应包");
    std::printf("%d probes through TcpClient and the probe handlers: %lld ms, %.1f us per probe, "
                "%d graded correct\n",
                rows, static_cast<long long>(ms), ms * 1000.0 / rows, correct);
}

int silentRun(int rows)
{
    // Inside a fresh network namespace: loopback up, echoes ignored.
    QFile ignoreEchoes(QStringLiteral("/proc/sys/net/ipv4/icmp_echo_ignore_all"));
    if (QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"}) != 0
        || !ignoreEchoes.open(QIODevice::WriteOnly) || ignoreEchoes.write("1\n") != 2
        || !ignoreEchoes.flush()) {
        std::printf("silent run: could not prepare the namespace\n");
        return 1;
    }
    NullScreen screen;
    MonitorEngine engine(screen);
    engine.settings.iTimerN = 30;
    engine.settings.iTimeOut = 10000;
    fillRows(engine, rows, 1);
    engine.CmdStart();
    QElapsedTimer run;
    run.start();
    engine.TimerProc_Timer();
    const qint64 ms = run.elapsed();
    const QString first = engine.table.CellText(1, Column::PingTime).value_or(QString());
    std::printf("silent run: %d rows whose echoes are never answered: %lld ms "
                "(design cost %d x 200 ms = %d ms); PingTime of row 1: %s\n",
                rows, static_cast<long long>(ms), rows, rows * 200, first.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--serve")))
        return serve();
    if (const qsizetype at = args.indexOf(QStringLiteral("--silent"));
        at >= 0 && at + 1 < args.size())
        return silentRun(args[at + 1].toInt());

    raiseFileLimit();
    QProcess server;
    server.start(app.applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000)) {
        std::printf("the answering server did not start\n");
        return 1;
    }
    const quint16 port = quint16(server.readLine().trimmed().toUInt());

    std::printf("task runs over answering loopback servers (one server process, port %u)\n", port);
    std::printf("%8s %12s %18s %20s %14s\n", "rows", "run ms", "longest stall ms",
                "all answered ms", "peak KiB");
    for (int rows : {100, 1000, 5000}) {
        NullScreen screen;
        MonitorEngine engine(screen);
        engine.settings.iTimerN = 30;
        engine.settings.iTimeOut = 10000;
        fillRows(engine, rows, port);
        const RunFigures f = measureRun(engine, rows);
        std::printf("%8d %12lld %18lld %20lld %14ld\n", rows, static_cast<long long>(f.runMs),
                    static_cast<long long>(f.longestStallMs),
                    static_cast<long long>(f.allAnsweredMs), peakKiB());
    }
    measureProbes(port, 1000);
    server.kill();
    server.waitForFinished();
    std::fflush(stdout);

    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("-n"), app.applicationFilePath(),
                           QStringLiteral("--silent"), QStringLiteral("20")})
        != 0)
        std::printf("silent run skipped: needs root and unshare(1) for a network namespace\n");
    return 0;
}
