// A server that answers with a 10 MB flood, probed by the whole main window (the task
// run, the socket probe, the result list drawing the row): reports the program's memory
// and the longest time the event loop was held. The server runs in a child process so
// that its own buffers are not counted.

#include "app/formmain.h"
#include "loopbacklistener.h"
#include "table/columns.h"

#include "monitorrows.h"
#include "shownmainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t FloodBytes = 10 * 1024 * 1024;

// Listens on a free loopback port, writes the port to `report`, then answers one
// connection's first data with the flood.
[[noreturn]] void floodServer(int report)
{
    quint16 port = 0;
    const int listener = ListenOnLoopback(1, port);
    (void)!::write(report, &port, sizeof port);
    const int client = ::accept(listener, nullptr, nullptr);
    char request[256];
    (void)!::read(client, request, sizeof request);
    const QByteArray block(64 * 1024, 'x');
    for (size_t sent = 0; sent < FloodBytes; sent += size_t(block.size()))
        if (::write(client, block.constData(), size_t(block.size())) <= 0)
            break;
    ::close(client);
    ::_exit(0);
}

long residentKilobytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return 1;
    const pid_t server = ::fork();
    if (server == 0)
        floodServer(pipeEnds[1]);
    quint16 port = 0;
    if (::read(pipeEnds[0], &port, sizeof port) != sizeof port)
        return 1;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownMainWindow shown;
    FormMain &window = shown.window;

    MonitorTable &table = window.Table();
    const int row = AddMonitorRow(window.Engine(), QStringLiteral("127.0.0.1"), port,
                                  QStringLiteral("hello"), QStringLiteral("pong"));
    QTest::qWait(100);
    const long before = residentKilobytes();

    qint64 longestStallMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();

    window.Engine().CmdStart();
    window.Engine().TimerProc_Timer();
    const bool graded = QTest::qWaitFor(
        [&] {
            return table.CellText(row, Column::Status)
                .value_or(QString())
                .startsWith(QStringLiteral("应答包错误："));
        },
        10000);
    QTest::qWait(1000); // the rest of the flood arrives, and the list repaints
    window.Engine().TaskTimer().stop();

    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("flood of %zu MB: graded %s, status cell %lld characters\n", FloodBytes >> 20,
                graded ? "yes" : "no",
                static_cast<long long>(table.CellText(row, Column::Status)->size()));
    std::printf("resident memory %ld MB before, %ld MB after, peak %ld MB; longest stall %lld ms\n",
                before / 1024, residentKilobytes() / 1024, usage.ru_maxrss / 1024,
                static_cast<long long>(longestStallMs));
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return graded ? 0 : 1;
}
