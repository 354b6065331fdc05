#include "platform/openfilelimit.h"

#include <QFile>
#include <sys/resource.h>

namespace {

// The kernel refuses a soft limit above fs.nr_open even when the hard limit is higher
// (an unlimited hard limit).
rlim_t kernelCeiling()
{
    QFile file(QStringLiteral("/proc/sys/fs/nr_open"));
    if (!file.open(QIODevice::ReadOnly))
        return RLIM_INFINITY;
    bool ok = false;
    const qulonglong value = file.readAll().trimmed().toULongLong(&ok);
    return ok ? rlim_t(value) : RLIM_INFINITY;
}

} // namespace

bool RaiseOpenFileLimit()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    const rlimit raised = {limit.rlim_max, limit.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
        return true;
    const rlimit capped = {qMin(limit.rlim_max, kernelCeiling()), limit.rlim_max};
    return capped.rlim_cur > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &capped) == 0;
}
