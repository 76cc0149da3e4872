// The device test build: each timeout lasts as long as on Linux 2.4, on the
// ticks of the real-time clock.
#include "platform/gp2x_system/kernel_timeouts.h"

#include <sys/time.h>

#include "platform/gp2x_system/kernel_ticks.h"

int64_t gp2xKernelTimeout(int64_t microseconds)
{
    if (microseconds <= 0)
        return microseconds;
    struct timeval day;
    gettimeofday(&day, nullptr);
    int64_t now = static_cast<int64_t>(day.tv_sec) * 1000000 + day.tv_usec;
    return KernelTicks::wakeAt(now, microseconds) - now;
}
