// Benchmark of what the alarm policy adds to a task run on the GUI thread: the kernel's
// route asked for every distinct server address at the run's start, and the policy's
// bookkeeping of one outcome per server.
//
//   bench_alarmpolicy [ROWS]   (default 10,000 rows, each on an address of its own)

#include "engine/alarmpolicy.h"
#include "platform/routecheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    QStringList addresses;
    for (int i = 0; i < rows; ++i)
        addresses
            << QStringLiteral("10.%1.%2.%3").arg(i >> 16 & 255).arg(i >> 8 & 255).arg(i & 255);

    QElapsedTimer clock;
    clock.start();
    int down = 0;
    RouteCheck routes; // as a run asks
    for (const QString &address : addresses)
        down += !routes.noRouteReason(address).isEmpty();
    const double routeMs = clock.nsecsElapsed() / 1e6;

    AlarmPolicy policy;
    auto outcomes = std::vector<RowOutcome>(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        outcomes[size_t(i)].serverId = i + 1;
        outcomes[size_t(i)].socket = SocketOutcome::Error;
        outcomes[size_t(i)].socketAlarm = true;
    }
    clock.restart();
    for (int run = 0; run < 10; ++run) {
        policy.runStarted({});
        for (RowOutcome &o : outcomes)
            policy.rowOutcome(o);
        policy.runFinished();
    }
    const double outcomeMs = clock.nsecsElapsed() / 1e6 / 10;
    std::printf("route check of %d distinct addresses (%d without a route): %.1f ms per run\n",
                rows, down, routeMs);
    std::printf("alarm policy over %d failing outcomes: %.1f ms per run\n", rows, outcomeMs);
    return 0;
}
