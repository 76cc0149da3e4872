/*
 * Checks how file locking is translated between newlib and the kernel: the command numbers one
 * way, the lock kinds both ways, and the lock record written to bytes and read back. Numbers
 * without a counterpart must give -1.
 */
#include "platform/gp2x_system/file_lock.h"

#include <gtest/gtest.h>

namespace {

struct Pair {
    int newlib;
    int kernel;
};

TEST(FileLock, CommandsBecomeTheKernelsAndOthersAreNoLock)
{
    for (Pair pair : {Pair{7, 5}, Pair{8, 6}, Pair{9, 7}})
        EXPECT_EQ(kernelLockCommand(pair.newlib), pair.kernel) << pair.newlib;
    // F_DUPFD to F_SETFL, and the kernel's own F_GETLK number.
    for (int other : {0, 1, 2, 3, 4, 5, 6, 10, -1})
        EXPECT_EQ(kernelLockCommand(other), -1) << other;
}

TEST(FileLock, KindsGoBothWays)
{
    // Read, write and unlock: 1, 2, 3 in newlib, 0, 1, 2 in Linux.
    for (Pair pair : {Pair{1, 0}, Pair{2, 1}, Pair{3, 2}}) {
        EXPECT_EQ(kernelLockType(pair.newlib), pair.kernel);
        EXPECT_EQ(newlibLockType(pair.kernel), pair.newlib);
    }
    // The two ranges overlap but are shifted by one: 0 is a kind only for the kernel and 3 only
    // for newlib, so each must be refused on the other side.
    EXPECT_EQ(kernelLockType(0), -1);
    EXPECT_EQ(kernelLockType(4), -1);
    EXPECT_EQ(newlibLockType(3), -1);
}

TEST(FileLock, TheRecordIsLinuxsStructFlockOnArm)
{
    // The start has four different bytes, so a wrong byte order shows; the length of -1 must
    // become four 0xff bytes and come back negative.
    KernelFileLock lock;
    lock.type = kernel_lock::kWrite;
    lock.whence = 1;
    lock.start = 0x01020304;
    lock.length = -1;
    lock.pid = 0x7654;
    unsigned char record[KernelFileLock::kRecordSize];
    lock.toRecord(record);
    const unsigned char expected[KernelFileLock::kRecordSize] = {
        1, 0,                    // l_type
        1, 0,                    // l_whence
        4, 3, 2, 1,              // l_start
        0xff, 0xff, 0xff, 0xff,  // l_len
        0x54, 0x76, 0, 0};       // l_pid
    for (size_t i = 0; i < sizeof expected; ++i)
        EXPECT_EQ(record[i], expected[i]) << "byte " << i;
    KernelFileLock back = KernelFileLock::fromRecord(record);
    EXPECT_EQ(back.type, lock.type);
    EXPECT_EQ(back.whence, lock.whence);
    EXPECT_EQ(back.start, lock.start);
    EXPECT_EQ(back.length, lock.length);
    EXPECT_EQ(back.pid, lock.pid);
}

} // namespace
