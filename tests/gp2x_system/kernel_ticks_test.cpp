#include "platform/gp2x_system/kernel_ticks.h"

#include <gtest/gtest.h>

// Linux 2.4 at HZ = 100: a timeout waits its length in whole ticks, rounded
// up, plus one, from the start of the tick under way.
TEST(KernelTicks, ATimeoutWaitsItsTicksRoundedUpPlusOne)
{
    struct Case {
        int64_t microseconds;
        int64_t ticks;
    };
    const Case cases[] = {
        {-5, 0}, {0, 0}, {1, 2}, {1000, 2}, {9999, 2}, {10000, 2}, {10001, 3}, {25000, 4}, {1000000, 101},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KernelTicks::timeoutTicks(c.microseconds), c.ticks) << c.microseconds;
}

TEST(KernelTicks, AWaitEndsOnATickBoundaryCountedFromTheTickUnderWay)
{
    struct Case {
        int64_t now;
        int64_t microseconds;
        int64_t wake;
    };
    const Case cases[] = {
        // usleep(1000) lasts 10 to 20 ms, by where in its tick it starts.
        {1000000, 1000, 1020000},
        {1000001, 1000, 1020000},
        {1009999, 1000, 1020000},
        {1005000, 10000, 1020000},
        {1005000, 10001, 1030000},
        {1005000, 0, 1005000},
        {1005000, -1, 1005000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KernelTicks::wakeAt(c.now, c.microseconds), c.wake) << c.now << " + " << c.microseconds;
}
