// Files by descriptor: open, read, write, seek, status, record locks and the
// rest of fcntl(), ioctl(). newlib's open flags and lock numbers are
// translated to the kernel's (open_flags.h, file_lock.h).

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gp2x_system/file_lock.h"
#include "platform/gp2x_system/kernel_stat.h"
#include "platform/gp2x_system/open_flags.h"
#include "platform/gp2x_system/system_call.h"

// Implements newlib's descriptor-level file functions as system calls, translating where library
// and kernel disagree. Open flags are converted in _open() and, both ways, in fcntl(). The three
// stat functions share statCall(), which decodes a kernel record into struct stat, and lock
// commands go through lockCall(), which encodes the request and, for a query, decodes the answer.
// The rest hand their arguments on nearly as they come. The assertions stop the build if the
// constants the translation relies on differ from newlib's headers.
static_assert(newlib_open::kAppend == O_APPEND && newlib_open::kCreate == O_CREAT &&
              newlib_open::kTruncate == O_TRUNC && newlib_open::kExclusive == O_EXCL &&
              newlib_open::kSync == O_SYNC && newlib_open::kNonBlock == O_NONBLOCK &&
              newlib_open::kNoControllingTerminal == O_NOCTTY &&
              newlib_open::kCloseOnExec == O_CLOEXEC && newlib_open::kDirect == O_DIRECT &&
              newlib_open::kNoFollow == O_NOFOLLOW && newlib_open::kDirectory == O_DIRECTORY &&
              newlib_open::kBinary == O_BINARY && newlib_open::kAsync == FASYNC,
              "newlib's open flags");
static_assert(newlib_owner::kGet == F_GETOWN && newlib_owner::kSet == F_SETOWN, "newlib's owner commands");

static_assert(newlib_lock::kGet == F_GETLK && newlib_lock::kSet == F_SETLK && newlib_lock::kSetWait == F_SETLKW &&
                  newlib_lock::kRead == F_RDLCK && newlib_lock::kWrite == F_WRLCK &&
                  newlib_lock::kUnlock == F_UNLCK,
              "newlib's record locks");

namespace {

void fillStat(const unsigned char* record, struct stat* status)
{
    KernelStat kernel = KernelStat::fromRecord(record);
    // Fields not set below, st_atim.tv_nsec among them, then read as zero instead of whatever the
    // caller's memory held.
    memset(status, 0, sizeof *status);
    status->st_dev = static_cast<dev_t>(kernel.device);
    status->st_ino = static_cast<ino_t>(kernel.inode);
    status->st_mode = kernel.mode;
    status->st_nlink = static_cast<nlink_t>(kernel.links);
    status->st_uid = static_cast<uid_t>(kernel.user);
    status->st_gid = static_cast<gid_t>(kernel.group);
    status->st_rdev = static_cast<dev_t>(kernel.specialDevice);
    // Narrowing loses nothing here: statCall() has already refused sizes above INT32_MAX.
    status->st_size = static_cast<off_t>(kernel.size);
    status->st_blksize = kernel.blockSize;
    status->st_blocks = static_cast<blkcnt_t>(kernel.blocks);
    status->st_atim.tv_sec = kernel.accessed;
    status->st_mtim.tv_sec = kernel.modified;
    status->st_mtim.tv_nsec = static_cast<long>(kernel.modifiedNanoseconds);
    status->st_ctim.tv_sec = kernel.changed;
    status->st_ctim.tv_nsec = static_cast<long>(kernel.changedNanoseconds);
}

// stat64, lstat64 or fstat64 on `subject` (a path or a descriptor). newlib's
// off_t and st_size are 32 bits: a larger file cannot be described.
template <int number, typename Subject>
int statCall(Subject subject, struct stat* status)
{
    alignas(8) unsigned char record[KernelStat::kRecordSize];
    if (libraryCall<number>(subject, record) < 0)
        return -1;
    // Checked before fillStat(), so a failure leaves the caller's struct untouched. A size of
    // 2147483647 passes, 2147483648 gives EOVERFLOW.
    if (KernelStat::fromRecord(record).size > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    fillStat(record, status);
    return 0;
}

// F_GETLK, F_SETLK and F_SETLKW with newlib's struct flock, through the
// kernel's record.
int lockCall(int descriptor, int command, struct flock* lock)
{
    KernelFileLock kernel;
    kernel.type = kernelLockType(lock->l_type);
    // An unlisted l_type is refused for all three commands, F_GETLK included, before the kernel is
    // asked.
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
    // The command cannot turn into -1 here, since fcntl() sends only those that
    // kernelLockCommand() knows.
    if (GP2X_LIBRARY_CALL(fcntl, descriptor, kernelLockCommand(command), record) < 0)
        return -1;
    // Only a query is answered through the record: the kernel writes the conflicting lock there,
    // or sets the type to unlock if there is none. After the two setting commands the caller's
    // struct stays as it was.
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

int _open(const char* path, int flags, int mode)
{
    KernelOpenFlags kernel = kernelOpenFlags(flags);
    if (kernel.unknown) {
        errno = EINVAL;
        return -1;
    }
    long descriptor = GP2X_LIBRARY_CALL(open, path, kernel.flags, mode);
    // Close-on-exec comes back apart from the open flags and is set by a second call, which needs
    // the descriptor and so is skipped when open failed.
    if (descriptor >= 0 && kernel.closeOnExec)
        GP2X_CALL(fcntl, descriptor, F_SETFD, kernel_open::kDescriptorCloseOnExec);
    return static_cast<int>(descriptor);
}

int _close(int descriptor)
{
    return GP2X_LIBRARY_CALL(close, descriptor);
}

int _read(int descriptor, void* buffer, size_t count)
{
    // One call, no loop: a count shorter than asked for goes back to the caller as it is, and the
    // same holds for _write().
    return GP2X_LIBRARY_CALL(read, descriptor, buffer, count);
}

int _write(int descriptor, const void* buffer, size_t count)
{
    return GP2X_LIBRARY_CALL(write, descriptor, buffer, count);
}

off_t _lseek(int descriptor, off_t offset, int whence)
{
    return GP2X_LIBRARY_CALL(lseek, descriptor, offset, whence);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset)
{
    // The 64-bit position in the next two registers, low word first (the
    // old ABI pairs no registers).
    long long position = offset;
    // Position 4096 goes as 4096 and 0. The shift keeps the sign, so -1 goes as 0xffffffff and -1,
    // and the kernel sees a negative position instead of one near 4 GB.
    return GP2X_LIBRARY_CALL(pwrite, descriptor, bytes, count, position & 0xffffffff, position >> 32);
}

int _fstat(int descriptor, struct stat* status)
{
    // The template argument picks the system call, and the type of `subject` follows from what is
    // passed: a descriptor here, a path in the next two.
    return statCall<GP2X_SYS_fstat64>(descriptor, status);
}

int _stat(const char* path, struct stat* status)
{
    return statCall<GP2X_SYS_stat64>(path, status);
}

int lstat(const char* path, struct stat* status)
{
    // Describes a symbolic link itself, where _stat() follows it.
    return statCall<GP2X_SYS_lstat64>(path, status);
}

int fsync(int descriptor)
{
    return GP2X_LIBRARY_CALL(fsync, descriptor);
}

void sync(void)
{
    GP2X_CALL(sync);
}

int ftruncate(int descriptor, off_t length)
{
    return GP2X_LIBRARY_CALL(ftruncate, descriptor, length);
}

int dup(int descriptor)
{
    return GP2X_LIBRARY_CALL(dup, descriptor);
}

int dup2(int descriptor, int target)
{
    return GP2X_LIBRARY_CALL(dup2, descriptor, target);
}

int pipe(int descriptors[2])
{
    return GP2X_LIBRARY_CALL(pipe, descriptors);
}

// newlib's own fcntl() is a stub that always fails.
int fcntl(int descriptor, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    // Decided before any va_arg, because the lock commands carry a pointer and the others an int,
    // and reading an argument as the wrong type is undefined.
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
        // The argument passes unchanged: it is a lowest descriptor number or descriptor flags, not
        // open flags.
        return GP2X_LIBRARY_CALL(fcntl, descriptor, command, argument);
    case F_GETFL: {
        long flags = GP2X_LIBRARY_CALL(fcntl, descriptor, command, 0);
        // An error has to leave before the translation, which would take -1 for a set of flags
        // with every bit on.
        return flags < 0 ? -1 : newlibOpenFlags(static_cast<int>(flags));
    }
    case F_SETFL:
        // The counterpart of F_GETFL: a caller can read the flags, add O_NONBLOCK and set them
        // again, using newlib's numbers throughout.
        return GP2X_LIBRARY_CALL(fcntl, descriptor, command, kernelOpenFlags(argument).flags);
    case F_GETOWN:
        // Sent under the kernel's own command number, as for F_SETOWN, since the kernel gives 5 to
        // 7 to record locks.
        return GP2X_LIBRARY_CALL(fcntl, descriptor, kernel_owner::kGet, 0);
    case F_SETOWN:
        return GP2X_LIBRARY_CALL(fcntl, descriptor, kernel_owner::kSet, argument);
    default:
        return unavailable("fcntl with this command");
    }
}

int ioctl(int descriptor, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    // Read as a pointer whatever the request. On 32-bit ARM an int argument takes the same single
    // word, so it reaches the kernel unchanged.
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return GP2X_LIBRARY_CALL(ioctl, descriptor, request, argument);
}

int _isatty(int descriptor)
{
    // TCGETS succeeds on terminals only.
    constexpr long kTerminalAttributes = 0x5401;
    // Room for the terminal settings the kernel writes on success. Only the result of the call
    // matters; the contents are never read.
    unsigned char attributes[64];
    if (GP2X_CALL(ioctl, descriptor, kTerminalAttributes, attributes) == 0)
        return 1;
    // Any failure is reported as ENOTTY, even that of a closed descriptor, and the answer is 0,
    // not -1, as isatty() requires.
    errno = ENOTTY;
    return 0;
}

} // extern "C"
