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
    if (lock.Lock(GetAppPath()) == InstanceLock::Outcome::HeldElsewhere) {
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
