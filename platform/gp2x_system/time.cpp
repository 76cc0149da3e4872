// Time: the clock, sleeping, the interval timer and process times. Linux
// 2.4 has no monotonic clock: clock_gettime() knows CLOCK_REALTIME alone.

#include <cerrno>
#include <sys/time.h>
#include <sys/times.h>
#include <time.h>
#include <unistd.h>

#include "platform/gp2x_system/kernel_records.h"
#include "platform/gp2x_system/kernel_timeouts.h"
#include "platform/gp2x_system/system_call.h"

extern "C" {

int _gettimeofday(struct timeval* time, void*)
{
    // The kernel fills its own record, and newlibTimeval() converts it for the caller; a null
    // `time` skips only the conversion.
    KernelTimeval kernel;
    if (GP2X_LIBRARY_CALL(gettimeofday, &kernel, 0) < 0)
        return -1;
    if (time != nullptr)
        *time = newlibTimeval(kernel);
    return 0;
}

int clock_gettime(clockid_t clock, struct timespec* time)
{
    // CLOCK_MONOTONIC ends here too; DecoderLink::now() turns to gettimeofday() when this fails.
    if (clock != CLOCK_REALTIME) {
        errno = EINVAL;
        return -1;
    }
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0)
        return -1;
    time->tv_sec = now.tv_sec;
    time->tv_nsec = now.tv_usec * 1000;
    return 0;
}

int nanosleep(const struct timespec* wanted, struct timespec* left)
{
    // Rounded up, so 1 ns counts as 1 microsecond and not as no wait; 64 bits because 2148 seconds
    // already overflow 32.
    int64_t microseconds = static_cast<int64_t>(wanted->tv_sec) * 1000000 + (wanted->tv_nsec + 999) / 1000;
    int64_t kernelMicroseconds = gp2xKernelTimeout(microseconds);
    KernelTimespec kernelWanted = {static_cast<long>(wanted->tv_sec), wanted->tv_nsec};
    // The caller's exact nanoseconds stand unless gp2xKernelTimeout() changed the wait; then
    // 1500000 becomes 1 s and 500000000 ns.
    if (kernelMicroseconds != microseconds)
        kernelWanted = {static_cast<long>(kernelMicroseconds / 1000000),
                        static_cast<long>(kernelMicroseconds % 1000000) * 1000};
    // The kernel writes the rest only when a signal cuts the sleep short, so a full sleep leaves
    // zero.
    KernelTimespec kernelLeft = {0, 0};
    int result = GP2X_LIBRARY_CALL(nanosleep, &kernelWanted, &kernelLeft);
    if (left != nullptr) {
        left->tv_sec = kernelLeft.seconds;
        left->tv_nsec = kernelLeft.nanoseconds;
    }
    return result;
}

int usleep(useconds_t microseconds)
{
    struct timespec wanted = {static_cast<time_t>(microseconds / 1000000),
                              static_cast<long>(microseconds % 1000000) * 1000};
    return nanosleep(&wanted, nullptr);
}

unsigned sleep(unsigned seconds)
{
    struct timespec wanted = {static_cast<time_t>(seconds), 0};
    struct timespec left = {0, 0};
    if (nanosleep(&wanted, &left) == 0)
        return 0;
    // Whole seconds only: 2.7 s left gives 2.
    return static_cast<unsigned>(left.tv_sec);
}

int setitimer(int which, const struct itimerval* wanted, struct itimerval* previous)
{
    // `wanted` is read before the call and must not be null; `previous` may be.
    KernelItimerval kernel = {kernelTimeval(wanted->it_interval), kernelTimeval(wanted->it_value)};
    KernelItimerval had = {{0, 0}, {0, 0}};
    if (GP2X_LIBRARY_CALL(setitimer, which, &kernel, &had) < 0)
        return -1;
    if (previous != nullptr) {
        previous->it_interval = newlibTimeval(had.interval);
        previous->it_value = newlibTimeval(had.value);
    }
    return 0;
}

clock_t _times(struct tms* buffer)
{
    // Four clock_t, 32 bits on both sides.
    static_assert(sizeof(struct tms) == 4 * sizeof(long), "struct tms");
    // The raw result, since libraryResult() would take a tick count that has wrapped to between
    // -4095 and -1 for an error.
    return static_cast<clock_t>(GP2X_CALL(times, buffer));
}

} // extern "C"
