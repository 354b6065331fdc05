// Benchmark of task runs that send several echoes per server: 10,000 servers on the
// loopback address, one echo per run against five 20 ms apart. The run with five may
// take at most COUNT x SPACING more than the run with one, plus 20 % of the latter.
// Every row also connects (to a port that refuses), as in a real run.
//
//   bench_echoes [SERVERS]

#include "engine/monitorengine.h"
#include "icmpsockets.h"
#include "monitorrows.h"
#include "recordingrunresults.h"
#include "recordingscreen.h"
#include "scriptedserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int Runs = 3;

void raiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Lets the refused connections' events of the last run come in before the next one.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Figures
{
    double medianMs = 0;
    double bestMs = 0;
    long long sent = 0;
    long long received = 0;
};

Figures benchRuns(int servers, int count, int spacingMs)
{
    RecordingScreen screen;
    MonitorEngine engine(screen);
    engine.Settings().iTimerN = 30;
    engine.Settings().iTimeOut = 10000;
    engine.Settings().iReplyLim = 5;
    engine.Settings().iPingLim = 5;
    engine.Settings().ping = {count, spacingMs};
    RecordingRunResults listener;
    engine.addRunResults(&listener);
    const quint16 port = RefusedPort();
    for (int i = 0; i < servers; ++i)
        AddMonitorRow(engine, QStringLiteral("127.0.0.1"), port);
    engine.CmdStart();
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        settle(300);
        engine.RunTaskAtNextTick();
        QElapsedTimer timer;
        timer.start();
        engine.TimerProc_Timer();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    settle(300);
    engine.TaskTimer().stop();
    engine.removeRunResults(&listener);
    Figures figures;
    std::sort(times.begin(), times.end());
    figures.medianMs = times[times.size() / 2];
    figures.bestMs = times.front();
    for (const RowOutcome &o : listener.outcomes) {
        figures.sent += o.echoesSent;
        figures.received += o.echoesReceived;
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!icmpSocketsAllowed()) {
        std::printf("no ICMP socket is allowed here, skipped\n");
        return 0;
    }
    raiseFileLimit();
    const int servers = argc > 1 ? std::atoi(argv[1]) : 10000;
    constexpr int Count = 5;
    constexpr int SpacingMs = 20;
    const Figures one = benchRuns(servers, 1, SpacingMs);
    const Figures five = benchRuns(servers, Count, SpacingMs);
    const double budgetMs = Count * SpacingMs + one.medianMs * 1.2;
    std::printf("%d servers, %d runs each (median, best), echoes received/sent:\n", servers, Runs);
    std::printf("  COUNT=1:            %8.1f ms  %8.1f ms  %lld/%lld\n", one.medianMs, one.bestMs,
                one.received, one.sent);
    std::printf("  COUNT=%d SPACING=%d: %8.1f ms  %8.1f ms  %lld/%lld\n", Count, SpacingMs,
                five.medianMs, five.bestMs, five.received, five.sent);
    std::printf("  budget COUNT x SPACING + 1.2 x the COUNT=1 run: %.1f ms: %s\n", budgetMs,
                five.medianMs <= budgetMs ? "within" : "EXCEEDED");
    return five.medianMs <= budgetMs ? 0 : 1;
}
