// Benchmark of whole task runs: wall time of the run, the longest stall of the event
// loop while it runs, and the peak memory of the process that ran it. Each run has a
// process of its own, so its peak memory is its own.
//
//   bench_taskcycle                     all measurements (silent runs need root and unshare)
//   bench_taskcycle --serve             internal: the answering server process
//   bench_taskcycle --answering N PORT  internal: N rows on answering loopback servers
//   bench_taskcycle --window N PORT     internal: the same in the real main window
//   bench_taskcycle --silent N          internal: N rows inside a namespace that ignores
//                                       echoes and refuses connections
//   bench_taskcycle --probes N PORT     internal: N probes through the socket probe alone
//   bench_taskcycle --unreachable N     internal: N rows whose echoes and connection
//                                       attempts go unanswered, two runs
//   bench_taskcycle --slownames N       internal: N rows whose names hang in the resolver
//   bench_taskcycle --alarms N F PORT   internal: N rows, F of whose pings fail, with and
//                                       without an alarm for each, on a window's model

#include "app/formmain.h"
#include "engine/colorbands.h"
#include "engine/monitorengine.h"
#include "loopbacklistener.h"
#include "platform/tcpclient.h"
#include "recordingscreen.h"
#include "shownmainwindow.h"
#include "table/monitorscreen.h"
#include "table/timestamp.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/tray/moduletrayicon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the main window does for the engine's colours and alarms: the result list's
// model under a view, and a balloon per alarm.
class WindowScreen final : public MonitorScreen
{
public:
    WindowScreen()
    {
        m_view.resize(900, 600);
        m_view.show();
        m_tray.AddTrayIcon(&m_view, QIcon(), QStringLiteral("bench"));
        m_flash.setInterval(1000);
    }
    void Attach(MonitorTable &table)
    {
        m_table = &table;
        m_model = std::make_unique<MonitorTableModel>(table);
        m_view.setModel(m_model.get());
    }
    void SetPanelText(int, const QString &) override {}
    void SetCaption(const QString &) override {}
    void SetTrayTip(const QString &) override {}
    void SetStartCaption(const QString &) override {}
    void ShowMsg(const QString &text, const QString &title) override
    {
        ++alarms;
        m_tray.ShowBalloonTip(&m_view, text, title);
        m_flash.start();
    }
    void SetColor() override { m_model->setBands(ComputeColorBands(*m_table)); }

    int alarms = 0;

private:
    QTableView m_view;
    MonitorTable *m_table = nullptr;
    std::unique_ptr<MonitorTableModel> m_model;
    ModuleTrayIcon m_tray;
    QTimer m_flash;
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

// The answering servers: one loopback port answered by an epoll loop, so that ten
// thousand connections cost the servers' side no more than real servers would, each of
// which answers at once. After each burst of connections (ended by 300 ms without an
// event) it reports on its output how long the burst took at the server, from the first
// connection accepted to the last reply sent.
int serve()
{
    quint16 port = 0;
    const int listener = ListenOnLoopback(4096, port, SOCK_NONBLOCK);
    if (listener < 0)
        return 1;
    std::printf("%u\n", port);
    std::fflush(stdout);
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.fd = listener;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, listener, &watch);
    epoll_event events[256];
    QElapsedTimer burst; // from the first connection of the burst
    qint64 lastReplyMs = 0;
    int replies = 0;
    for (;;) {
        const int ready = ::epoll_wait(poller, events, 256, burst.isValid() ? 300 : -1);
        if (ready == 0) {
            std::printf("%d %lld\n", replies, static_cast<long long>(lastReplyMs));
            std::fflush(stdout);
            burst.invalidate();
            replies = 0;
            lastReplyMs = 0;
            continue;
        }
        for (int e = 0; e < ready; ++e) {
            const int fd = events[e].data.fd;
            if (fd == listener) {
                int client;
                while (
                    (client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC))
                    >= 0) {
                    if (!burst.isValid())
                        burst.start();
                    epoll_event added{};
                    added.events = EPOLLIN;
                    added.data.fd = client;
                    ::epoll_ctl(poller, EPOLL_CTL_ADD, client, &added);
                }
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                (void)!::write(fd, "PONG\r\n", 6);
                ++replies;
                lastReplyMs = burst.isValid() ? burst.elapsed() : 0;
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(fd); // leaves the epoll set with its last descriptor
            }
        }
    }
}

struct RunFigures
{
    qint64 runMs = 0;
    qint64 longestStallMs = 0;
};

// One task run, from the tick that starts it to its end, with a heartbeat that notes
// the longest time the event loop did not come round.
RunFigures measureRun(MonitorEngine &engine)
{
    RunFigures figures;
    QElapsedTimer sinceBeat;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (sinceBeat.isValid())
            figures.longestStallMs = std::max(figures.longestStallMs, sinceBeat.elapsed());
        sinceBeat.restart();
    });
    heartbeat.start();
    engine.CmdStart();
    QElapsedTimer run;
    run.start();
    sinceBeat.start();
    engine.TimerProc_Timer();
    figures.runMs = run.elapsed();
    figures.longestStallMs = std::max(figures.longestStallMs, sinceBeat.elapsed());
    engine.CmdStart();
    return figures;
}

void prepare(MonitorEngine &engine)
{
    engine.Settings().iTimerN = 30;
    engine.Settings().iTimeOut = 10000;
    engine.Settings().iReplyLim = 5;
    engine.Settings().iPingLim = 5;
}

void addRow(MonitorEngine &engine, const QString &address, quint16 port, bool withClient = true)
{
    MonitorTable &t = engine.Table();
    const int i = t.AppendRow(QString::number(t.RowCount() + 1), true);
    t.SetCellText(i, Column::IPAddress, address);
    t.SetCellText(i, Column::Port, QString::number(port));
    t.SetCellText(i, Column::ReplyTime, QStringLiteral("0"));
    t.SetCellText(i, Column::ReplyErr, QStringLiteral("0"));
    t.SetCellText(i, Column::PingErr, QStringLiteral("0"));
    t.SetCellText(i, Column::PostData, QStringLiteral("PING\r\n"));
    t.SetCellText(i, Column::ReplyData, QStringLiteral("PONG"));
    if (withClient)
        engine.CreateConnection(i);
}

int countRows(const MonitorTable &table, Column column, const QString &text)
{
    int count = 0;
    for (int i = 1; i <= table.RowCount(); ++i)
        count += table.CellText(i, column) == text ? 1 : 0;
    return count;
}

// One task run over answering servers and the wait for every reply to be graded.
void reportAnsweringRun(const char *what, MonitorEngine &engine, int rows)
{
    const RunFigures f = measureRun(engine);
    QElapsedTimer grace;
    grace.start();
    while (engine.Table().iReplyCount < rows && grace.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int pinged = 0;
    for (int i = 1; i <= rows; ++i)
        pinged += engine.Table().CellText(i, Column::PingTime).value_or(QString()).endsWith(u"ms");
    std::printf(
        "%-34s %7d %9lld %12lld %10ld   %d graded correct, %d echoes answered\n", what, rows,
        static_cast<long long>(f.runMs), static_cast<long long>(f.longestStallMs), peakKiB() / 1024,
        countRows(engine.Table(), Column::Status, QStringLiteral("已收到正确的回应包")), pinged);
}

int answeringRun(int rows, quint16 port)
{
    RecordingScreen screen;
    MonitorEngine engine(screen);
    prepare(engine);
    for (int r = 0; r < rows; ++r)
        addRow(engine, QStringLiteral("127.0.0.1"), port);
    reportAnsweringRun("answering loopback servers", engine, rows);
    return 0;
}

// The same run in the real main window, shown: its caption, status panels, tray tooltip
// and result list do for each row what a user's window does.
int windowRun(int rows, quint16 port)
{
    ShownMainWindow shown;
    MonitorEngine &engine = shown.window.Engine();
    prepare(engine);
    for (int r = 0; r < rows; ++r)
        addRow(engine, QStringLiteral("127.0.0.1"), port);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    reportAnsweringRun("the same in the real main window", engine, rows);
    return 0;
}

// Probes only, without echoes: every row connects, sends, and has its reply graded by
// the socket probe's handlers.
int measureProbes(int rows, quint16 port)
{
    RecordingScreen screen;
    MonitorEngine engine(screen);
    prepare(engine);
    for (int r = 0; r < rows; ++r)
        addRow(engine, QStringLiteral("127.0.0.1"), port);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= rows; ++i) {
        TcpClient *client = engine.Connection(i);
        client->Close();
        client->Connect(QStringLiteral("127.0.0.1"), port);
        engine.Table().SetCellText(i, Column::ReplyTime, NowStamp());
    }
    while (engine.Table().iReplyCount < rows && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 ms = clock.elapsed();
    std::printf("%d probes through TcpClient and the probe handlers: %lld ms, %.1f us per probe, "
                "%d graded correct\n",
                rows, static_cast<long long>(ms), ms * 1000.0 / rows,
                countRows(engine.Table(), Column::Status, QStringLiteral("已收到正确的回应包")));
    return 0;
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
    RecordingScreen screen;
    MonitorEngine engine(screen);
    prepare(engine);
    // Addresses of their own, each refusing connections.
    for (int r = 0; r < rows; ++r)
        addRow(engine, QStringLiteral("127.1.%1.%2").arg(r / 250).arg(r % 250 + 1), 1);
    const RunFigures f = measureRun(engine);
    std::printf("%-34s %7d %9lld %12lld %10ld   %d rows show ip req timed out\n",
                "silent addresses", rows, static_cast<long long>(f.runMs),
                static_cast<long long>(f.longestStallMs), peakKiB() / 1024,
                countRows(engine.Table(), Column::PingTime, QStringLiteral("ip req timed out")));
    return 0;
}

// Inside a fresh network namespace: addresses routed to a network interface that
// nobody serves, so echoes go unanswered and connection attempts stay open until the
// next run, which finds every row's attempt still pending. Two runs in a row.
int pendingRun(int rows)
{
    const auto ip = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
    };
    if (!ip({"link", "set", "lo", "up"}) || !ip({"tuntap", "add", "dev", "tun0", "mode", "tun"})
        || !ip({"link", "set", "tun0", "up"})
        || !ip({"addr", "add", "10.9.0.1/16", "dev", "tun0"})) {
        std::printf("unreachable run: could not prepare the namespace\n");
        return 1;
    }
    RecordingScreen screen;
    MonitorEngine engine(screen);
    prepare(engine);
    for (int r = 0; r < rows; ++r)
        addRow(engine, QStringLiteral("10.9.%1.%2").arg(r / 250 + 1).arg(r % 250 + 2), 80);
    for (const char *which : {"unreachable servers, first run", "unreachable servers, next run"}) {
        engine.RunTaskAtNextTick();
        const RunFigures f = measureRun(engine);
        std::printf(
            "%-34s %7d %9lld %12lld %10ld   %d rows show ip req timed out, %d "
            "attempts pending\n",
            which, rows, static_cast<long long>(f.runMs), static_cast<long long>(f.longestStallMs),
            peakKiB() / 1024,
            countRows(engine.Table(), Column::PingTime, QStringLiteral("ip req timed out")),
            countRows(engine.Table(), Column::Status, QStringLiteral("正在尝试连接服务器")));
        std::fflush(stdout);
    }
    return 0;
}

// Inside fresh network and mount namespaces: loopback up, and a name server on it that
// never answers, so every name hangs in the resolver far longer than a row may wait.
int slowNamesRun(int rows)
{
    char path[] = "/tmp/qorvin-resolv-XXXXXX";
    const int file = ::mkstemp(path);
    const char text[] = "nameserver 127.0.0.1\noptions timeout:3 attempts:1\n";
    const bool written =
        file >= 0 && ::write(file, text, sizeof text - 1) == ssize_t(sizeof text - 1);
    if (file >= 0)
        ::close(file);
    const int server = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(53);
    if (!written || QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"}) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0
        || ::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        std::printf("slow names run: could not prepare the namespace\n");
        return 1;
    }
    ::unlink(path);
    RecordingScreen screen;
    MonitorEngine engine(screen);
    prepare(engine);
    for (int r = 0; r < rows; ++r)
        addRow(engine, QStringLiteral("slow-%1.example").arg(r), 1, false);
    const RunFigures f = measureRun(engine);
    std::printf("%-34s %7d %9lld %12lld %10ld   %d rows show ip bad destination\n",
                "names that resolve slowly", rows, static_cast<long long>(f.runMs),
                static_cast<long long>(f.longestStallMs), peakKiB() / 1024,
                countRows(engine.Table(), Column::PingTime, QStringLiteral("ip bad destination")));
    std::fflush(stdout);
    ::_exit(0); // the resolver threads are still waiting for their name server
}

// The same rows twice: pings that fail without reaching the alarm threshold, then with
// an alarm for every failing row.
int alarmRuns(int rows, int failing, quint16 port)
{
    for (const bool alarms : {false, true}) {
        WindowScreen screen;
        MonitorEngine engine(screen);
        screen.Attach(engine.Table());
        prepare(engine);
        engine.Settings().iPingLim = alarms ? 1 : 0;
        // Failing rows spread over the list: an address that cannot be converted fails
        // its echo at once.
        for (int r = 0; r < rows; ++r) {
            if (qint64(r) * failing / rows != qint64(r + 1) * failing / rows)
                addRow(engine, QStringLiteral("1.2.3.4.5"), port, false);
            else
                addRow(engine, QStringLiteral("127.0.0.1"), port);
        }
        const RunFigures f = measureRun(engine);
        std::printf("%-34s %7d %9lld %12lld %10ld   %d alarms\n",
                    alarms ? "alarms for the failing rows" : "the same without alarms", rows,
                    static_cast<long long>(f.runMs), static_cast<long long>(f.longestStallMs),
                    peakKiB() / 1024, screen.alarms);
        std::fflush(stdout);
    }
    return 0;
}

QByteArray runChild(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForFinished(600000)) {
        child.kill();
        child.waitForFinished();
        return "did not finish\n";
    }
    return child.readAllStandardOutput();
}

// The answering server's report of the last burst: its replies, and the time from its
// first connection to its last reply.
QByteArray timedAtTheServer(QProcess &server)
{
    QByteArray last;
    while (server.waitForReadyRead(2000))
        while (server.canReadLine())
            last = server.readLine().trimmed();
    const QList<QByteArray> fields = last.split(' ');
    if (fields.size() != 2)
        return "  (no report from the server)\n";
    return "  timed at the server: " + fields[1] + " ms from the first connection to the last of "
           + fields[0] + " replies\n";
}

// fping's own run over as many loopback addresses, one echo each at its shortest pace.
QByteArray fpingRun(int addresses)
{
    const QString fping = QStandardPaths::findExecutable(QStringLiteral("fping"));
    if (fping.isEmpty())
        return "fping not installed\n";
    const int last = addresses; // 127.0.0.1 onwards
    const QString to = QStringLiteral("127.0.%1.%2").arg(last / 256).arg(last % 256);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(fping, {QStringLiteral("-c1"), QStringLiteral("-i1"), QStringLiteral("-q"),
                          QStringLiteral("-g"), QStringLiteral("127.0.0.1"), to});
    process.waitForFinished(60000);
    return QByteArrayLiteral("fping -c1 -i1 over ") + QByteArray::number(addresses)
           + " loopback addresses: " + QByteArray::number(clock.elapsed()) + " ms wall\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    raiseFileLimit();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto number = [&](qsizetype at) { return at < args.size() ? args[at].toInt() : 0; };
    if (args.size() > 1 && args[1] == QStringLiteral("--serve"))
        return serve();
    if (args.size() > 3 && args[1] == QStringLiteral("--answering"))
        return answeringRun(number(2), quint16(number(3)));
    if (args.size() > 3 && args[1] == QStringLiteral("--window"))
        return windowRun(number(2), quint16(number(3)));
    if (args.size() > 3 && args[1] == QStringLiteral("--probes"))
        return measureProbes(number(2), quint16(number(3)));
    if (args.size() > 2 && args[1] == QStringLiteral("--silent"))
        return silentRun(number(2));
    if (args.size() > 2 && args[1] == QStringLiteral("--unreachable"))
        return pendingRun(number(2));
    if (args.size() > 2 && args[1] == QStringLiteral("--slownames"))
        return slowNamesRun(number(2));
    if (args.size() > 4 && args[1] == QStringLiteral("--alarms"))
        return alarmRuns(number(2), number(3), quint16(number(4)));

    QProcess server;
    server.start(app.applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000)) {
        std::printf("the answering server did not start\n");
        return 1;
    }
    const QString port = QString::fromLatin1(server.readLine().trimmed());
    const QString self = app.applicationFilePath();

    std::printf("%-34s %7s %9s %12s %10s\n", "task run over", "rows", "run ms", "longest stall",
                "peak MiB");
    for (int rows : {1000, 10000}) {
        for (const QString &mode : {QStringLiteral("--answering"), QStringLiteral("--window")}) {
            std::printf("%s", runChild(self, {mode, QString::number(rows), port}).constData());
            std::printf("%s", timedAtTheServer(server).constData());
            std::fflush(stdout);
        }
    }
    std::printf("%s", fpingRun(1000).constData());
    std::printf(
        "%s",
        runChild(self, {QStringLiteral("--probes"), QStringLiteral("1000"), port}).constData());
    for (int rows : {100, 1000, 5000}) {
        const QByteArray out = runChild(
            QStringLiteral("unshare"),
            {QStringLiteral("-n"), self, QStringLiteral("--silent"), QString::number(rows)});
        std::printf("%s", out.isEmpty() ? "silent run skipped: needs root and unshare(1) for a "
                                          "network namespace\n"
                                        : out.constData());
        std::fflush(stdout);
    }
    const QByteArray pending = runChild(
        QStringLiteral("unshare"),
        {QStringLiteral("-n"), self, QStringLiteral("--unreachable"), QStringLiteral("5000")});
    std::printf("%s", pending.isEmpty() ? "unreachable run skipped: needs root and unshare(1)\n"
                                        : pending.constData());
    std::fflush(stdout);
    const QByteArray slow =
        runChild(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("-m"), self,
                                             QStringLiteral("--slownames"), QStringLiteral("100")});
    std::printf("%s", slow.isEmpty() ? "slow names run skipped: needs root and unshare(1)\n"
                                     : slow.constData());
    std::printf("%s", runChild(self, {QStringLiteral("--alarms"), QStringLiteral("1000"),
                                      QStringLiteral("600"), port})
                          .constData());
    server.kill();
    server.waitForFinished();
    return 0;
}
