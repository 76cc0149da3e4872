// POSIX functions newlib does not have for this target, made of Linux 2.4's
// system calls.

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "platform/gp2x_system/file_lock.h"
#include "platform/gp2x_system/open_flags.h"
#include "platform/gp2x_system/system_call.h"

namespace {

// The mmap2 call counts its offset in these units, so mmap() refuses an offset that is not a
// multiple of it.
constexpr long kPageSize = 4096;

// The record nanosleep() hands to the kernel: two 32-bit longs. newlib's time_t is 64 bits wide,
// so its struct timespec has another layout and the fields are copied one by one.
struct KernelTimespec {
    long seconds;
    long nanoseconds;
};

// System calls take their arguments as machine words, so an address travels as a long.
long pointer(const void* p)
{
    return reinterpret_cast<long>(p);
}

// Callers pass the values of <fcntl.h>; should newlib ever number them differently from the copies
// in newlib_lock, the build stops here.
static_assert(newlib_lock::kGet == F_GETLK && newlib_lock::kSet == F_SETLK && newlib_lock::kSetWait == F_SETLKW &&
                  newlib_lock::kRead == F_RDLCK && newlib_lock::kWrite == F_WRLCK &&
                  newlib_lock::kUnlock == F_UNLCK,
              "newlib's record locks");

// F_GETLK, F_SETLK and F_SETLKW with newlib's struct flock, through the
// kernel's record.
int lockCall(int descriptor, int command, struct flock* lock)
{
    // The lock is translated twice: field by field into this struct, then into the byte record
    // that the kernel reads.
    KernelFileLock kernel;
    kernel.type = kernelLockType(lock->l_type);
    // A lock type with no kernel counterpart is refused before any system call is made.
    if (kernel.type < 0) {
        errno = EINVAL;
        return -1;
    }
    kernel.whence = lock->l_whence;
    kernel.start = static_cast<int32_t>(lock->l_start);
    kernel.length = static_cast<int32_t>(lock->l_len);
    kernel.pid = lock->l_pid;
    unsigned char record[KernelFileLock::kRecordSize];
    kernel.toRecord(record);
    // The record is input and output at once: F_GETLK has the kernel write its answer over the
    // question.
    if (libraryResult(GP2X_CALL(fcntl, descriptor, kernelLockCommand(command), pointer(record))) < 0)
        return -1;
    // Only F_GETLK answers through the record; after the two setting commands the caller's struct
    // stays as it was. If nothing stands in the way of the lock, the type comes back as F_UNLCK.
    if (command == F_GETLK) {
        KernelFileLock got = KernelFileLock::fromRecord(record);
        lock->l_type = static_cast<short>(newlibLockType(got.type));
        lock->l_whence = static_cast<short>(got.whence);
        lock->l_start = got.start;
        lock->l_len = got.length;
        // newlib's l_pid is a short.
        lock->l_pid = static_cast<short>(got.pid);
    }
    return 0;
}

} // namespace

extern "C" {

ssize_t readlink(const char* path, char* buffer, size_t size)
{
    // The result is the number of bytes placed in the buffer. The kernel adds no terminating zero,
    // so a caller that wants a string must leave room for one and write it, as resolve() in
    // realpath.cpp does.
    return libraryResult(GP2X_CALL(readlink, pointer(path), pointer(buffer), static_cast<long>(size)));
}

char* getcwd(char* buffer, size_t size)
{
    // No buffer is allocated for a null pointer here: the caller must bring its own.
    if (buffer == nullptr || size == 0) {
        errno = EINVAL;
        return nullptr;
    }
    // The system call returns a length, not the address, so its result serves only to tell failure
    // from success.
    if (libraryResult(GP2X_CALL(getcwd, pointer(buffer), static_cast<long>(size))) < 0)
        return nullptr;
    return buffer;
}

void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset)
{
    // The kernel gets the offset as a page number, which would silently lose the remainder of an
    // unaligned offset.
    if (offset % kPageSize != 0) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    // A 32-bit off_t carries offsets past 2 GiB (the register window at
    // 0xC0000000 among them) as negative numbers: the kernel's are unsigned.
    const unsigned long page = static_cast<unsigned long>(offset) / kPageSize;
    // The division was done unsigned so that high offsets survive: 0xC0000000, negative as an
    // off_t, becomes page 0xC0000.
    long result = GP2X_CALL(mmap2, pointer(address), static_cast<long>(length), protection, flags, descriptor,
                            static_cast<long>(page));
    // A mapping may lie above 2 GiB, where the address is negative as a long.
    if (result < 0 && result > -4096) {
        libraryResult(result);
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(result);
}

int ioctl(int descriptor, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    // The third argument is handed on as one untouched word; what it means, and whether it points
    // to anything, depends on the request.
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return static_cast<int>(
        libraryResult(GP2X_CALL(ioctl, descriptor, static_cast<long>(request), pointer(argument))));
}

int munmap(void* address, size_t length)
{
    return static_cast<int>(libraryResult(GP2X_CALL(munmap, pointer(address), static_cast<long>(length))));
}

// newlib's own fcntl() is a stub that always fails.
int fcntl(int descriptor, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    // The type of the third argument depends on the command, so the command must be sorted out
    // before va_arg reads it: lock commands carry a pointer, the others handled below an int.
    if (kernelLockCommand(command) >= 0) {
        struct flock* lock = va_arg(arguments, struct flock*);
        va_end(arguments);
        return lockCall(descriptor, command, lock);
    }
    int argument = va_arg(arguments, int);
    va_end(arguments);
    // F_DUPFD, F_GETFD, F_SETFD, F_GETFL and F_SETFL are 0 to 4 on both sides.
    switch (command) {
    case F_DUPFD:
    case F_GETFD:
    case F_SETFD:
        return static_cast<int>(libraryResult(GP2X_CALL(fcntl, descriptor, command, argument)));
    case F_GETFL: {
        // The kernel's flag bits differ from newlib's, so they are translated back. Failure is
        // checked first, since -1 would otherwise be read as a set of flags.
        long flags = libraryResult(GP2X_CALL(fcntl, descriptor, command, 0));
        return flags < 0 ? -1 : newlibOpenFlags(static_cast<int>(flags));
    }
    case F_SETFL: {
        // The opposite direction of F_GETFL: a caller may read the flags, add O_NONBLOCK and set
        // them again, seeing only newlib's bits throughout.
        KernelOpenFlags kernel = kernelOpenFlags(argument);
        return static_cast<int>(libraryResult(GP2X_CALL(fcntl, descriptor, command, kernel.flags)));
    }
    default:
        return static_cast<int>(unavailable("fcntl with this command"));
    }
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset)
{
    // The 64-bit position in the next two registers, low word first (the
    // old ABI pairs no registers).
    long long position = offset;
    // Offset 4096 goes as low word 4096 and high word 0. The position is widened with its sign, so
    // a negative offset has a high word of -1 and stays negative for the kernel.
    return static_cast<ssize_t>(libraryResult(GP2X_CALL(pwrite, descriptor, pointer(bytes), static_cast<long>(count),
                                                        static_cast<long>(position & 0xffffffff),
                                                        static_cast<long>(position >> 32))));
}

long sysconf(int name)
{
    switch (name) {
    case _SC_OPEN_MAX:
        // Linux 2.4's default limit of descriptors per process.
        return 1024;
    case _SC_PAGESIZE:
        return kPageSize;
    default:
        // An unknown name gives -1 with errno set, which sets it apart from a limit that merely
        // has no fixed value.
        errno = EINVAL;
        return -1;
    }
}

int dup(int descriptor)
{
    return static_cast<int>(libraryResult(GP2X_CALL(dup, descriptor)));
}

int dup2(int descriptor, int target)
{
    // If target is already open, the kernel closes it first; if both numbers are the same open
    // descriptor, nothing changes.
    return static_cast<int>(libraryResult(GP2X_CALL(dup2, descriptor, target)));
}

int pipe(int descriptors[2])
{
    // The kernel fills the caller's array itself: the read end in the first element, the write end
    // in the second.
    return static_cast<int>(libraryResult(GP2X_CALL(pipe, pointer(descriptors))));
}

int mkdir(const char* path, mode_t mode)
{
    // The kernel clears the bits of the process's umask from the mode.
    return static_cast<int>(libraryResult(GP2X_CALL(mkdir, pointer(path), mode)));
}

int rmdir(const char* path)
{
    return static_cast<int>(libraryResult(GP2X_CALL(rmdir, pointer(path))));
}

int chdir(const char* path)
{
    return static_cast<int>(libraryResult(GP2X_CALL(chdir, pointer(path))));
}

int access(const char* path, int mode)
{
    // F_OK, R_OK, W_OK and X_OK are 0, 4, 2 and 1 on both sides.
    return static_cast<int>(libraryResult(GP2X_CALL(access, pointer(path), mode)));
}

mode_t umask(mode_t mask)
{
    // This call cannot fail and returns the previous mask, so the result skips libraryResult() and
    // errno is left alone.
    return static_cast<mode_t>(GP2X_CALL(umask, mask));
}

int fsync(int descriptor)
{
    return static_cast<int>(libraryResult(GP2X_CALL(fsync, descriptor)));
}

void sync(void)
{
    GP2X_CALL(sync);
}

int ftruncate(int descriptor, off_t length)
{
    return static_cast<int>(libraryResult(GP2X_CALL(ftruncate, descriptor, length)));
}

uid_t getuid(void)
{
    // The id calls from here to getppid() have no failure to report either, so their results are
    // returned directly.
    return static_cast<uid_t>(GP2X_CALL(getuid));
}

uid_t geteuid(void)
{
    return static_cast<uid_t>(GP2X_CALL(geteuid));
}

gid_t getgid(void)
{
    return static_cast<gid_t>(GP2X_CALL(getgid));
}

pid_t getppid(void)
{
    return static_cast<pid_t>(GP2X_CALL(getppid));
}

int setpriority(int which, id_t who, int priority)
{
    // PRIO_PROCESS, PRIO_PGRP and PRIO_USER are Linux's numbers already.
    return static_cast<int>(libraryResult(GP2X_CALL(setpriority, which, static_cast<long>(who), priority)));
}

pid_t setsid(void)
{
    // Fails if the caller already leads a process group, which is why a daemon usually forks
    // before it.
    return static_cast<pid_t>(libraryResult(GP2X_CALL(setsid)));
}

int nanosleep(const struct timespec* wanted, struct timespec* left)
{
    // The wanted time must not be null: it is read here, before the kernel could reject it.
    KernelTimespec kernelWanted = {static_cast<long>(wanted->tv_sec), wanted->tv_nsec};
    KernelTimespec kernelLeft = {0, 0};
    int result = static_cast<int>(libraryResult(GP2X_CALL(nanosleep, pointer(&kernelWanted), pointer(&kernelLeft))));
    // The kernel writes the remaining time only when a signal interrupts the sleep. Otherwise the
    // zeros set above are what the caller gets, so the field is defined in either case.
    if (left != nullptr) {
        left->tv_sec = kernelLeft.seconds;
        left->tv_nsec = kernelLeft.nanoseconds;
    }
    return result;
}

int clock_gettime(clockid_t clock, struct timespec* time)
{
    // The time comes from gettimeofday(), which is the wall clock, so no other clock can be
    // answered.
    if (clock != CLOCK_REALTIME) {
        errno = EINVAL;
        return -1;
    }
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0)
        return -1;
    time->tv_sec = now.tv_sec;
    // The resolution stays at microseconds: 250000 of them become 250000000 ns.
    time->tv_nsec = now.tv_usec * 1000;
    return 0;
}

int usleep(useconds_t microseconds)
{
    // Split because nanosleep() refuses a nanosecond field of a full second or more: 1500000
    // microseconds become 1 s and 500000000 ns.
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
    // Interrupted by a signal: the whole seconds left are returned and the fraction is dropped, so
    // 2.7 s left gives 2.
    return static_cast<unsigned>(left.tv_sec);
}

} // extern "C"

extern "C" {

// No password database is read: DjVuLibre asks only to expand "~user".
struct passwd* getpwnam(const char*)
{
    unavailable("getpwnam");
    // Null tells the caller that there is no such user, so it must be ready to go on without an
    // entry.
    return nullptr;
}

struct passwd* getpwuid(uid_t)
{
    unavailable("getpwuid");
    return nullptr;
}

} // extern "C"
