#pragma once

#include <QLoggingCategory>

// Impossible arguments (an unknown panel, a column outside the table) are programmer
// errors. The caller still skips the step as users expect, but in debug and test builds
// the place is logged under the category "qorvinmon.programmer", so such a call does not
// pass silently.
Q_DECLARE_LOGGING_CATEGORY(lcProgrammerError)

namespace programmercheck {
bool Check(bool condition, const char *expression, const char *file, int line);

// Called for every failed check, in every build type, instead of the log. The test
// programs install one that fails the running test, so an impossible call no test
// expects cannot pass unseen. Returns the handler installed before.
using Handler = void (*)(const char *expression, const char *file, int line);
Handler SetHandler(Handler handler);
} // namespace programmercheck

// Yields `condition`; logs expression and place when it is false (unless the build sets
// QORVINMON_NO_PROGRAMMER_CHECKS) or hands them to the installed handler.
#define QORVIN_EXPECT(condition)                                                                   \
    ::programmercheck::Check(static_cast<bool>(condition), #condition, __FILE__, __LINE__)
