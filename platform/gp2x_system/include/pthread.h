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
