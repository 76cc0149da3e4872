#pragma once

#include <cstdint>

// What the kernel is asked to wait for a timeout of `microseconds` (> 0):
// on the device the timeout itself, which its kernel rounds to ticks; in
// the device test build, which runs under emulation on a kernel that does
// not, what is left until a 2.4 kernel would wake (KernelTicks). One of
// kernel_timeouts_device.cpp and kernel_timeouts_ticks.cpp is linked in
// (gp2x_program's TICKS).
int64_t gp2xKernelTimeout(int64_t microseconds);
