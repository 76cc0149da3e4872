#pragma once
// newlib's <time.h> with nanosleep(), which it declares only where it has
// POSIX timers; the system layer has it.
#include_next <time.h>

#ifndef _POSIX_TIMERS
#ifdef __cplusplus
extern "C" {
#endif
int nanosleep(const struct timespec* wanted, struct timespec* left);
#ifdef __cplusplus
}
#endif
#endif
