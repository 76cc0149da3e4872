// The device: its own kernel rounds every timeout to its ticks.
#include "platform/gp2x_system/kernel_timeouts.h"

int64_t gp2xKernelTimeout(int64_t microseconds)
{
    return microseconds;
}
