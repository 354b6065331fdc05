#include "engine/whenrunidle.h"

#include <QCoreApplication>
#include <QPointer>
#include <deque>

namespace {

struct Deferred
{
    QPointer<QObject> context;
    std::function<void()> open;
};

// Task runs and windows live in the one thread of the event loop that shows them.
int runsInProgress = 0;
std::deque<Deferred> &deferred()
{
    static std::deque<Deferred> queue;
    return queue;
}

// Runs nested in an open's own event loop have ended by the time it returns, so the
// ones after it still open outside any run. Callables deferred meanwhile wait for the
// end of the run that deferred them.
void openDeferred()
{
    if (runsInProgress > 0)
        return; // delivered inside a run, whose end comes back here
    std::deque<Deferred> due;
    due.swap(deferred());
    for (Deferred &next : due) {
        if (next.context)
            next.open();
    }
}

void postOpenDeferred()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &openDeferred, Qt::QueuedConnection);
}

} // namespace

TaskRunMark::TaskRunMark(bool &running)
    : m_running(running)
{
    m_running = true;
    ++runsInProgress;
}

TaskRunMark::~TaskRunMark()
{
    m_running = false;
    // Posted, so that what was deferred opens once the run's frames have left the stack.
    if (--runsInProgress == 0 && !deferred().empty())
        postOpenDeferred();
}

bool AnyTaskRunInProgress()
{
    return runsInProgress > 0;
}

void WhenRunIdle(QObject *context, std::function<void()> open)
{
    if (runsInProgress == 0) {
        open();
        return;
    }
    deferred().push_back({context, std::move(open)});
}
