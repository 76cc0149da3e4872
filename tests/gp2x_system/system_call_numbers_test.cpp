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

constexpr Call kSocketCalls[] = {
#define X(name, number) {#name, number},
    GP2X_SOCKET_CALLS
#undef X
};

TEST(SystemCallNumbers, SocketOperationsAreSocketcallsOwnNumbers)
{
    EXPECT_EQ(GP2X_SYS_socketcall, 102);
    // include/linux/net.h in Linux 2.4: SYS_SOCKET 1 to SYS_RECVMSG 17.
    for (const Call& a : kSocketCalls) {
        EXPECT_GE(a.number, 1) << a.name;
        EXPECT_LE(a.number, 17) << a.name;
        for (const Call& b : kSocketCalls) {
            if (&a != &b) {
                EXPECT_NE(a.number, b.number) << a.name << " and " << b.name;
            }
        }
    }
    EXPECT_EQ(GP2X_SOCKET_socket, 1);
    EXPECT_EQ(GP2X_SOCKET_accept, 5);
    EXPECT_EQ(GP2X_SOCKET_socketpair, 8);
    EXPECT_EQ(GP2X_SOCKET_recv, 10);
    EXPECT_EQ(GP2X_SOCKET_getsockopt, 15);
}

} // namespace
