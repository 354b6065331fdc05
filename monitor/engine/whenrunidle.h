#pragma once

#include <QObject>
#include <functional>

// What may happen while a task run is in progress. A run lets events run in its middle
// (between rows, while it waits for an echo, in the data handler), so a click can land
// there; a modal window entered from it would hold the whole run, on the stack below it,
// until the user closes it. So every modal window and message box opens through
// WhenRunIdle: at once when no run is in progress, else as soon as the last one has ended.
// Everything else a click may do mid-run (reload, sort, remove rows) is met by the run
// itself, which follows its rows by serial.

// Marks a task run in progress for as long as it lives, and sets running meanwhile.
class TaskRunMark final
{
public:
    explicit TaskRunMark(bool &running);
    ~TaskRunMark();
    TaskRunMark(const TaskRunMark &) = delete;
    TaskRunMark &operator=(const TaskRunMark &) = delete;

private:
    bool &m_running;
};

// Whether any task run of this thread is in progress.
bool AnyTaskRunInProgress();

// Calls open now when no task run is in progress; else once none is, from the event
// loop, in the order they came, and not at all when context has been destroyed by then.
void WhenRunIdle(QObject *context, std::function<void()> open);
