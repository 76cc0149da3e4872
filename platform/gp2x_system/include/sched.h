#pragma once
// newlib's <sched.h> with sched_yield(), which it declares only where it has
// POSIX threads; the system layer's threads (cooperative_threads.cpp) have it:
// the caller gives way to the other threads until they wait.
#include_next <sched.h>

#if !defined(_POSIX_THREADS) && !defined(_POSIX_PRIORITY_SCHEDULING)
#ifdef __cplusplus
extern "C" {
#endif
int sched_yield(void);
#ifdef __cplusplus
}
#endif
#endif
