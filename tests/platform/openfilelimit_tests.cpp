/*
 * Sets the soft limit on open files to 1,024, has RaiseOpenFileLimit lift it and compares the
 * result with the limits read at the start, which are put back at the end because they apply to
 * the whole process.
 */
#include "platform/openfilelimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

rlimit currentLimit()
{
    rlimit limit = {};
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    return limit;
}

TEST(RaiseOpenFileLimit, LiftsADesktopSessionsSoftLimitToTheHardLimit)
{
    const rlimit original = currentLimit();
    if (original.rlim_max <= 1024)
        GTEST_SKIP() << "the hard limit leaves no room above a soft limit of 1,024";
    const rlimit session = {1024, original.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &session), 0);

    EXPECT_TRUE(RaiseOpenFileLimit());
    const rlimit raised = currentLimit();
    EXPECT_GT(raised.rlim_cur, rlim_t(1024));
    EXPECT_EQ(raised.rlim_max, original.rlim_max) << "the hard limit is never changed";
    // With an unlimited hard limit, only the check for more than 1,024 applies.
    if (original.rlim_max != RLIM_INFINITY) {
        EXPECT_EQ(raised.rlim_cur, original.rlim_max);
    }

    EXPECT_TRUE(RaiseOpenFileLimit()) << "a limit already at the top is fine";
    ::setrlimit(RLIMIT_NOFILE, &original);
}

} // namespace
