/*
 * Passes failed argument checks to one process-wide handler or, without one, to the log, and
 * returns the condition so that callers can branch on it.
 */
#include "table/programmercheck.h"

#include <atomic>

Q_LOGGING_CATEGORY(lcProgrammerError, "qorvinmon.programmer")

namespace {
// Atomic, so a handler can be swapped while other threads run checks.
std::atomic<programmercheck::Handler> installedHandler{nullptr};
}

programmercheck::Handler programmercheck::SetHandler(Handler handler)
{
    return installedHandler.exchange(handler);
}

bool programmercheck::Check(bool condition, const char *expression, const char *file, int line)
{
    if (condition)
        return true;
    if (const Handler handler = installedHandler.load()) {
        handler(expression, file, line);
        return false;
    }
#ifndef QORVINMON_NO_PROGRAMMER_CHECKS
    qCWarning(lcProgrammerError, "%s:%d: impossible argument: %s", file, line, expression);
#else
    Q_UNUSED(expression);
    Q_UNUSED(file);
    Q_UNUSED(line);
#endif
    return false;
}
