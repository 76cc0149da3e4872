#pragma once
// POSIX threads on the device: newlib's declarations, which it shows only
// where it has threads, for the cooperative threads of
// platform/gp2x_system/cooperative_threads.cpp.
#ifndef _POSIX_THREADS
#define _POSIX_THREADS 1
#endif
#include_next <pthread.h>

// Threads here hand over only where they wait; a program that waits in a
// system call (poll, read) stops every thread with it.
#define GP2X_COOPERATIVE_THREADS 1

#ifdef __cplusplus
extern "C" {
#endif

// An arrival that the program's first thread waits for while the others
// work (a connection at a socket that raises a signal): only sets a flag, so
// a signal handler may call it.
void gp2xNoteArrival(void);

// The first thread lets the others run until an arrival is noted (1, the
// note taken) or none of them can go on without it (0). Meanwhile another
// thread gives way to the first at its next mutex lock or trylock once an
// arrival is noted: a point where preemptive threads could switch as well.
// From any other thread it returns 0 at once.
int gp2xRunOthersUntilArrival(void);

#ifdef __cplusplus
}
#endif
