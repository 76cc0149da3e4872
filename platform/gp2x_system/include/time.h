#pragma once
// newlib's <time.h> with nanosleep() and clock_gettime(), which it declares
// only where it has POSIX timers; the system layer has them. Linux 2.4 has
// no monotonic clock: clock_gettime() knows CLOCK_REALTIME alone and fails
// with EINVAL for any other clock.
#include_next <time.h>

#ifndef _POSIX_TIMERS
#ifndef CLOCK_MONOTONIC
#define CLOCK_MONOTONIC ((clockid_t)4)
#endif
#ifdef __cplusplus
extern "C" {
#endif
int nanosleep(const struct timespec* wanted, struct timespec* left);
int clock_gettime(clockid_t clock, struct timespec* time);
#ifdef __cplusplus
}
#endif
#endif
