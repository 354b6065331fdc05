#pragma once

#include "categorylog.h"
#include "table/programmercheck.h"

// Collects the programmer-error reports made while it lives; other messages go on to the
// handler that was installed before.
class ProgrammerErrorLog final : public CategoryLog
{
public:
    ProgrammerErrorLog()
        : CategoryLog("qorvinmon.programmer")
    {}
};
