#include "app/headless.h"

#include "app/headlessmonitor.h"
#include "platform/apppath.h"
#include "platform/instancelock.h"
#include "platform/stopsignals.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// The text after --shard (as the next argument or after "="); nullopt without one.
std::optional<QString> shardArgument(const QStringList &arguments)
{
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--shard"))
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (arguments[i].startsWith(QLatin1String("--shard=")))
            return arguments[i].mid(8);
    }
    return std::nullopt;
}

} // namespace

int RunHeadless(const QStringList &arguments)
{
    std::optional<ServerShard> shard;
    if (const auto given = shardArgument(arguments)) {
        shard = ParseServerShard(*given);
        if (!shard) {
            QTextStream(stderr) << HeadlessMonitor::ShardRefusedText(QStringLiteral("--shard ")
                                                                     + *given)
                                << Qt::endl;
            return 2;
        }
    }
    InstanceLock lock;
    const InstanceLock::Outcome locked = lock.Lock(GetAppPath());
    if (locked == InstanceLock::Outcome::Failed) {
        // The monitor runs all the same; the line says a second one would not be refused.
        QTextStream(stderr) << InstanceUnlockedText(GetAppPath(), lock.FailureReason()) << Qt::endl;
    }
    if (locked == InstanceLock::Outcome::HeldElsewhere) {
        QTextStream(stderr) << InstanceRunningText(GetAppPath()) << Qt::endl;
        return InstanceRunningExitCode;
    }
    StopSignals stopSignals;
    HeadlessMonitor monitor;
    if (shard)
        monitor.setShard(*shard);
    QObject::connect(&stopSignals, &StopSignals::StopRequested, &monitor, [&monitor] {
        // Stopping the timer makes a task run in progress give up at its next row, so
        // the event loop is back soon after the signal.
        monitor.Stop();
        QCoreApplication::quit();
    });
    // No list to monitor within the retry time: a service manager may start it again.
    QObject::connect(&monitor, &HeadlessMonitor::gaveUp, &monitor,
                     [] { QCoreApplication::exit(ServerListUnavailableExitCode); });
    monitor.Start();
    return QCoreApplication::exec();
}
