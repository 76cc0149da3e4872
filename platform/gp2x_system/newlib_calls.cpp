// The functions newlib leaves to the system (read, write, open, sbrk...),
// made of Linux 2.4's system calls.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/times.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gp2x_system/error_numbers.h"
#include "platform/gp2x_system/kernel_stat.h"
#include "platform/gp2x_system/open_flags.h"
#include "platform/gp2x_system/signal_numbers.h"
#include "platform/gp2x_system/system_call.h"

// Each entry of the list becomes one static_assert, so the build stops if the table's newlib
// number differs from the one in newlib's <cerrno>. The kernel column is not used here.
#define X(name, kernel, newlib) static_assert(newlib == name, "newlib's " #name);
GP2X_ERROR_NUMBERS
#undef X

static_assert(newlib_open::kAppend == O_APPEND && newlib_open::kCreate == O_CREAT &&
              newlib_open::kTruncate == O_TRUNC && newlib_open::kExclusive == O_EXCL &&
              newlib_open::kSync == O_SYNC && newlib_open::kNonBlock == O_NONBLOCK &&
              newlib_open::kNoControllingTerminal == O_NOCTTY &&
              newlib_open::kCloseOnExec == O_CLOEXEC && newlib_open::kDirect == O_DIRECT &&
              newlib_open::kNoFollow == O_NOFOLLOW && newlib_open::kDirectory == O_DIRECTORY &&
              newlib_open::kBinary == O_BINARY,
              "newlib's open flags");

namespace {

// Kernel records whose layout differs from newlib's.
struct KernelTimeval {
    long seconds;
    long microseconds;
};

// Calls the kernel directly, not through _write(), and drops the result, so errno stays as it was.
void writeAll(int descriptor, const char* text)
{
    GP2X_CALL(write, descriptor, reinterpret_cast<long>(text), static_cast<long>(strlen(text)));
}

void fillStat(const unsigned char* record, struct stat* status)
{
    KernelStat kernel = KernelStat::fromRecord(record);
    // Clears the fields that get no value below, st_atim.tv_nsec among them; the caller's struct
    // may hold anything.
    memset(status, 0, sizeof *status);
    status->st_dev = static_cast<dev_t>(kernel.device);
    status->st_ino = static_cast<ino_t>(kernel.inode);
    status->st_mode = kernel.mode;
    status->st_nlink = static_cast<nlink_t>(kernel.links);
    status->st_uid = static_cast<uid_t>(kernel.user);
    status->st_gid = static_cast<gid_t>(kernel.group);
    status->st_rdev = static_cast<dev_t>(kernel.specialDevice);
    status->st_size = static_cast<off_t>(kernel.size);
    status->st_blksize = kernel.blockSize;
    status->st_blocks = static_cast<blkcnt_t>(kernel.blocks);
    status->st_atim.tv_sec = kernel.accessed;
    status->st_mtim.tv_sec = kernel.modified;
    status->st_mtim.tv_nsec = static_cast<long>(kernel.modifiedNanoseconds);
    status->st_ctim.tv_sec = kernel.changed;
    status->st_ctim.tv_nsec = static_cast<long>(kernel.changedNanoseconds);
}

// newlib's off_t and st_size are 32 bits: a larger file cannot be described.
int statResult(long kernelResult, const unsigned char* record, struct stat* status)
{
    // The failure check comes first: after a failed call the record on the caller's stack may
    // never have been written, so its size means nothing.
    if (libraryResult(kernelResult) < 0)
        return -1;
    // A size of 2147483647 still passes; 2147483648 would turn negative in st_size, so it fails
    // with EOVERFLOW and leaves *status untouched.
    if (KernelStat::fromRecord(record).size > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    fillStat(record, status);
    return 0;
}

} // namespace

// Splits the kernel's single answer into the C library's result and errno. Only -4095 to -1 are
// errors: -2 sets errno to newlib's number for the kernel's error 2 and gives -1. Other values
// pass unchanged, even negative ones such as an address above 2 GiB read as a long. On success
// errno is not touched.
long libraryResult(long kernelResult)
{
    if (kernelResult < 0 && kernelResult > -4096) {
        errno = newlibErrorNumber(static_cast<int>(-kernelResult));
        return -1;
    }
    return kernelResult;
}

// Names the missing function on descriptor 2, then fails with ENOSYS. It returns a long like
// libraryResult(), so callers narrow it to their own type.
long unavailable(const char* name)
{
    writeAll(2, "gp2x_system: ");
    writeAll(2, name);
    writeAll(2, "() is not available on this device\n");
    errno = ENOSYS;
    return -1;
}

extern "C" {

int _open(const char* path, int flags, int mode)
{
    KernelOpenFlags kernel = kernelOpenFlags(flags);
    // A flag without a translation makes the open fail before the kernel is asked, so a caller
    // never gets a file opened without something it requested.
    if (kernel.unknown) {
        errno = EINVAL;
        return -1;
    }
    long descriptor = libraryResult(GP2X_CALL(open, reinterpret_cast<long>(path), kernel.flags, mode));
    // The flag belongs to a descriptor, so it can be set only after the open has succeeded. The
    // result of fcntl() is not looked at, and the caller gets the descriptor either way.
    if (descriptor >= 0 && kernel.closeOnExec)
        GP2X_CALL(fcntl, descriptor, F_SETFD, kernel_open::kDescriptorCloseOnExec);
    return static_cast<int>(descriptor);
}

int _close(int descriptor)
{
    return static_cast<int>(libraryResult(GP2X_CALL(close, descriptor)));
}

int _read(int descriptor, void* buffer, size_t count)
{
    return static_cast<int>(
        libraryResult(GP2X_CALL(read, descriptor, reinterpret_cast<long>(buffer), static_cast<long>(count))));
}

int _write(int descriptor, const void* buffer, size_t count)
{
    return static_cast<int>(
        libraryResult(GP2X_CALL(write, descriptor, reinterpret_cast<long>(buffer), static_cast<long>(count))));
}

off_t _lseek(int descriptor, off_t offset, int whence)
{
    return static_cast<off_t>(libraryResult(GP2X_CALL(lseek, descriptor, offset, whence)));
}

int _fstat(int descriptor, struct stat* status)
{
    // The kernel writes its own layout here, not a struct stat. The system call is an argument of
    // statResult(), so it has finished before statResult() reads the record. _stat() and lstat()
    // work the same way.
    alignas(8) unsigned char record[KernelStat::kRecordSize];
    return statResult(GP2X_CALL(fstat64, descriptor, reinterpret_cast<long>(record)), record, status);
}

int _stat(const char* path, struct stat* status)
{
    alignas(8) unsigned char record[KernelStat::kRecordSize];
    return statResult(GP2X_CALL(stat64, reinterpret_cast<long>(path), reinterpret_cast<long>(record)), record,
                      status);
}

int lstat(const char* path, struct stat* status)
{
    alignas(8) unsigned char record[KernelStat::kRecordSize];
    return statResult(GP2X_CALL(lstat64, reinterpret_cast<long>(path), reinterpret_cast<long>(record)), record,
                      status);
}

int _isatty(int descriptor)
{
    // TCGETS succeeds on terminals only.
    constexpr long kTerminalAttributes = 0x5401;
    // Only room for the kernel's answer: the contents are never read, just whether the call
    // succeeded.
    unsigned char attributes[64];
    if (GP2X_CALL(ioctl, descriptor, kTerminalAttributes, reinterpret_cast<long>(attributes)) == 0)
        return 1;
    errno = ENOTTY;
    return 0;
}

// The heap grows no further than heap_ceiling.cpp says, in the programs
// that link it; without it, as far as the kernel lets it.
extern const ptrdiff_t gp2x_heap_ceiling __attribute__((weak));

void* _sbrk(ptrdiff_t increment)
{
    static char* start = nullptr;
    static char* current = nullptr;
    // brk(0) is a request the kernel refuses, so it answers with the present break. The first call
    // takes that as the heap's start, and the ceiling counts from there.
    if (current == nullptr)
        start = current = reinterpret_cast<char*>(GP2X_CALL(brk, 0));
    // The symbol is weak, so its address is null in a program that does not link the ceiling; the
    // address has to be tested before the value is read. With a ceiling of 16777216 and 16773120
    // bytes in use, 4096 are left: an increment of 4096 passes and 8192 fails. Negative increments
    // pass while the heap is within the ceiling.
    if (&gp2x_heap_ceiling != nullptr && increment > gp2x_heap_ceiling - (current - start)) {
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    char* wanted = current + increment;
    // brk() answers with the break it has: the old one when it refuses.
    char* got = reinterpret_cast<char*>(GP2X_CALL(brk, reinterpret_cast<long>(wanted)));
    if (got != wanted) {
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    // The caller gets the old break, which is where the new space begins. current moves only after
    // the kernel agreed, so a refused request leaves the heap's state as it was.
    char* previous = current;
    current = wanted;
    return previous;
}

void _exit(int status)
{
    // _exit() must not return to its caller, so the loop leaves no path out of it.
    for (;;)
        GP2X_CALL(exit, status);
}

int _getpid()
{
    return static_cast<int>(GP2X_CALL(getpid));
}

int _kill(int process, int signal)
{
    // Signal numbers differ between newlib and the kernel. A negative answer means no number to
    // send, and nothing is sent.
    int kernel = kernelSignalNumber(signal);
    if (kernel < 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(libraryResult(GP2X_CALL(kill, process, kernel)));
}

int _gettimeofday(struct timeval* time, void* zone)
{
    // The kernel writes two 32-bit longs, while newlib's tv_sec is 64 bits wide, so it cannot
    // write into the caller's struct directly.
    KernelTimeval kernel;
    if (libraryResult(GP2X_CALL(gettimeofday, reinterpret_cast<long>(&kernel), 0)) < 0)
        return -1;
    if (time != nullptr) {
        time->tv_sec = kernel.seconds;
        time->tv_usec = kernel.microseconds;
    }
    (void)zone;
    return 0;
}

// Linux's struct itimerval: two of its timevals.
struct KernelItimerval {
    KernelTimeval interval;
    KernelTimeval value;
};

int setitimer(int which, const struct itimerval* wanted, struct itimerval* previous)
{
    // wanted is read without a check and must not be null; previous may be null.
    KernelItimerval kernel = {
        {static_cast<long>(wanted->it_interval.tv_sec), static_cast<long>(wanted->it_interval.tv_usec)},
        {static_cast<long>(wanted->it_value.tv_sec), static_cast<long>(wanted->it_value.tv_usec)}};
    KernelItimerval had = {{0, 0}, {0, 0}};
    if (libraryResult(GP2X_CALL(setitimer, which, reinterpret_cast<long>(&kernel),
                                reinterpret_cast<long>(&had))) < 0)
        return -1;
    if (previous != nullptr) {
        previous->it_interval.tv_sec = had.interval.seconds;
        previous->it_interval.tv_usec = had.interval.microseconds;
        previous->it_value.tv_sec = had.value.seconds;
        previous->it_value.tv_usec = had.value.microseconds;
    }
    return 0;
}

clock_t _times(struct tms* buffer)
{
    // Four clock_t, 32 bits on both sides.
    static_assert(sizeof(struct tms) == 4 * sizeof(long), "struct tms");
    // The tick count goes back as it is. libraryResult() would take a count that reads as -4095 to
    // -1 for an error.
    return static_cast<clock_t>(GP2X_CALL(times, reinterpret_cast<long>(buffer)));
}

int _unlink(const char* path)
{
    return static_cast<int>(libraryResult(GP2X_CALL(unlink, reinterpret_cast<long>(path))));
}

int _link(const char*, const char*)
{
    return static_cast<int>(unavailable("link"));
}

int _rename(const char* from, const char* to)
{
    return static_cast<int>(
        libraryResult(GP2X_CALL(rename, reinterpret_cast<long>(from), reinterpret_cast<long>(to))));
}

int rename(const char* from, const char* to)
{
    // Shares the kernel's single rename call with _rename(), so it does not depend on _link(),
    // which always fails here.
    return _rename(from, to);
}

int _fork()
{
    return static_cast<int>(libraryResult(GP2X_CALL(fork)));
}

// The program started begins without this one's interval timer: Linux
// keeps the timer across exec, and its SIGALRM (by which the device's
// joystick samples the buttons) would end a program that does not catch it,
// such as the menu. When the exec fails, the timer runs on.
int _execve(const char* path, char* const argv[], char* const envp[])
{
    // An all-zero value disarms the timer, and the same call hands back what was left of the old
    // one in had.
    const struct itimerval none = {{0, 0}, {0, 0}};
    struct itimerval had = none;
    const bool stopped = setitimer(ITIMER_REAL, &none, &had) == 0;
    const int result = static_cast<int>(libraryResult(
        GP2X_CALL(execve, reinterpret_cast<long>(path), reinterpret_cast<long>(argv), reinterpret_cast<long>(envp))));
    // Reached only when the exec failed, since a successful one does not return. setitimer() below
    // may change errno, so the reason for the failure is kept and put back afterwards.
    const int error = errno;
    // A zero it_value means no timer was running, so there is nothing to restart. Otherwise it
    // goes on with the time it had left.
    if (stopped && (had.it_value.tv_sec != 0 || had.it_value.tv_usec != 0))
        setitimer(ITIMER_REAL, &had, nullptr);
    errno = error;
    return result;
}

int _wait(int* status)
{
    // -1 stands for any child, and options of 0 make the call block until one has ended.
    return waitpid(-1, status, 0);
}

pid_t waitpid(pid_t process, int* status, int options)
{
    // WNOHANG and WUNTRACED are 1 and 2 on both sides.
    int kernelStatus = 0;
    // The status goes to a local first because it needs translating. With WNOHANG and no child
    // ready the result is 0, and the caller's *status keeps its old value, as it does on an error.
    long result = libraryResult(GP2X_CALL(wait4, process, reinterpret_cast<long>(&kernelStatus), options, 0));
    if (result > 0 && status != nullptr)
        *status = newlibWaitStatus(kernelStatus);
    return static_cast<pid_t>(result);
}

} // extern "C"
