#pragma once
#include <cstddef>
#include <cstdint>

// fcntl()'s record locks as newlib numbers them (its <sys/_default_fcntl.h>)
// and as Linux 2.4 on ARM does. Pure, so a test on the host can check it;
// the device build checks the newlib values against newlib's own.

namespace newlib_lock {
constexpr int kGet = 7;
constexpr int kSet = 8;
constexpr int kSetWait = 9;
constexpr int kRead = 1;
constexpr int kWrite = 2;
constexpr int kUnlock = 3;
} // namespace newlib_lock

namespace kernel_lock {
constexpr int kGet = 5;
constexpr int kSet = 6;
constexpr int kSetWait = 7;
constexpr int kRead = 0;
constexpr int kWrite = 1;
constexpr int kUnlock = 2;
} // namespace kernel_lock

// The kernel's command for newlib's F_GETLK, F_SETLK or F_SETLKW; -1 for
// any other command.
int kernelLockCommand(int newlibCommand);
// A lock's kind from one side's numbers to the other's; -1 if unknown.
int kernelLockType(int newlibType);
int newlibLockType(int kernelType);

// Linux's struct flock on ARM's old ABI: two shorts, two 32-bit offsets
// and an int process id, 16 bytes. Its numbers are the kernel's.
struct KernelFileLock {
    static constexpr size_t kRecordSize = 16;

    int type = 0;
    int whence = 0;
    int32_t start = 0;
    int32_t length = 0;
    int32_t pid = 0;

    void toRecord(unsigned char* record) const;
    static KernelFileLock fromRecord(const unsigned char* record);
};
