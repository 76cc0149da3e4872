#pragma once

#include <cstdint>

// How long Linux 2.4 (HZ = 100) waits for a timeout: a nanosleep, or a poll
// or select timeout, of t lasts until the jiffy counter has moved on by
// t rounded up to whole ticks, plus one (timespec_to_jiffies(t) + 1). The
// current tick is already under way, so usleep(1000) sleeps 10 to 20 ms.
// The device test build sleeps by these rules (kernel_timeouts.cpp), so that
// a loop of short sleeps costs under emulation what it costs on a GP2X.
struct KernelTicks {
    static constexpr int64_t kTickMicroseconds = 10000;

    // The ticks a timeout of `microseconds` waits for: none for 0 or less.
    static int64_t timeoutTicks(int64_t microseconds);
    // When (on a clock of microseconds) a wait of `microseconds` that
    // starts at `now` ends: at the tick boundary timeoutTicks after the
    // start of the tick `now` lies in; `now` itself for a wait of 0 or less.
    static int64_t wakeAt(int64_t now, int64_t microseconds);
};
