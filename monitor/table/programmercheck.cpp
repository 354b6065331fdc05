#include "table/programmercheck.h"

Q_LOGGING_CATEGORY(lcProgrammerError, "qorvinmon.programmer")

bool programmercheck::Check(bool condition, const char *expression, const char *file, int line)
{
#ifndef QORVINMON_NO_PROGRAMMER_CHECKS
    if (!condition)
        qCWarning(lcProgrammerError, "%s:%d: impossible argument: %s", file, line, expression);
#else
    Q_UNUSED(expression);
    Q_UNUSED(file);
    Q_UNUSED(line);
#endif
    return condition;
}
