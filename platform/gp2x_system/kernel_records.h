#pragma once
// Linux 2.4's records on ARM whose layout differs from newlib's (its time_t
// is 64 bits, the kernel's 32) or that newlib lacks, for the device's calls.
// stat64 and flock are read and written by offset instead (kernel_stat.h,
// file_lock.h): on the old ABI their 64-bit fields are aligned to 4 bytes.
// Device builds only.

#include <sys/time.h>

struct KernelTimespec {
    long seconds;
    long nanoseconds;
};
static_assert(sizeof(KernelTimespec) == 8, "Linux's struct timespec");

struct KernelTimeval {
    long seconds;
    long microseconds;
};
static_assert(sizeof(KernelTimeval) == 8, "Linux's struct timeval");

// setitimer()'s record: two of its timevals.
struct KernelItimerval {
    KernelTimeval interval;
    KernelTimeval value;
};
static_assert(sizeof(KernelItimerval) == 16, "Linux's struct itimerval");

// sigaction()'s old record on ARM: a one-word signal set.
struct KernelSigaction {
    void (*handler)(int);
    unsigned long mask;
    unsigned long flags;
    void (*restorer)();
};
static_assert(sizeof(KernelSigaction) == 16, "Linux's struct old_sigaction");

inline KernelTimeval kernelTimeval(const struct timeval& time)
{
    return {static_cast<long>(time.tv_sec), static_cast<long>(time.tv_usec)};
}

inline struct timeval newlibTimeval(const KernelTimeval& time)
{
    struct timeval result = {};
    result.tv_sec = time.seconds;
    result.tv_usec = time.microseconds;
    return result;
}
