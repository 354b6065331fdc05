#include "app/headless.h"

#include "app/headlessmonitor.h"
#include "platform/apppath.h"
#include "platform/instancelock.h"
#include "platform/stopsignals.h"

#include <QCoreApplication>
#include <QTextStream>

int RunHeadless(const QStringList &arguments)
{
    Q_UNUSED(arguments);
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
    QObject::connect(&stopSignals, &StopSignals::StopRequested, &monitor, [&monitor] {
        // Stopping the timer makes a task run in progress give up at its next row, so
        // the event loop is back soon after the signal.
        monitor.Stop();
        QCoreApplication::quit();
    });
    monitor.Start();
    return QCoreApplication::exec();
}
