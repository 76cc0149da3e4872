/*
 * Turns a wait into whole ticks and places its end on a tick boundary of the caller's clock.
 */
#include "platform/gp2x_system/kernel_ticks.h"

int64_t KernelTicks::timeoutTicks(int64_t microseconds)
{
    if (microseconds <= 0)
        return 0;
    // A wait of 1 to 10000 gives 2 ticks, 10001 gives 3.
    return (microseconds + kTickMicroseconds - 1) / kTickMicroseconds + 1;
}

int64_t KernelTicks::wakeAt(int64_t now, int64_t microseconds)
{
    int64_t ticks = timeoutTicks(microseconds);
    if (ticks == 0)
        return now;
    int64_t tickStart = now - now % kTickMicroseconds;
    return tickStart + ticks * kTickMicroseconds;
}
