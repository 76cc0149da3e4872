#include "platform/gp2x_system/system_call_numbers.h"

#include <gtest/gtest.h>

namespace {

struct Call {
    const char* name;
    int number;
};

constexpr Call kCalls[] = {
#define X(name, number) {#name, number},
    GP2X_SYSTEM_CALLS
#undef X
};

// Numbers Linux 2.4's ARM port left empty (old calls it dropped) or had not
// reached yet.
bool existsInLinux24(int number)
{
    for (int gap : {0, 18, 28, 59, 84, 109, 110, 188, 189, 222})
        if (number == gap)
            return false;
    return number > 0 && number <= 225;
}

TEST(SystemCallNumbers, EveryCallExistsInLinux24)
{
    for (const Call& call : kCalls)
        EXPECT_TRUE(existsInLinux24(call.number)) << call.name << " = " << call.number;
}

TEST(SystemCallNumbers, NoTwoCallsShareANumber)
{
    for (const Call& a : kCalls) {
        for (const Call& b : kCalls) {
            if (&a != &b) {
                EXPECT_NE(a.number, b.number) << a.name << " and " << b.name;
            }
        }
    }
}

TEST(SystemCallNumbers, KnownNumbersOfTheOldAbi)
{
    EXPECT_EQ(GP2X_SYS_exit, 1);
    EXPECT_EQ(GP2X_SYS_read, 3);
    EXPECT_EQ(GP2X_SYS_open, 5);
    EXPECT_EQ(GP2X_SYS_brk, 45);
    EXPECT_EQ(GP2X_SYS_sigreturn, 119);
    EXPECT_EQ(GP2X_SYS_mmap2, 192);
    EXPECT_EQ(GP2X_SYS_fstat64, 197);
    EXPECT_EQ(GP2X_SYS_getdents64, 217);
    EXPECT_EQ(GP2X_OLD_ABI_BASE, 0x900000);
}

} // namespace
