#include "platform/gp2x_system/signal_numbers.h"

#include <gtest/gtest.h>

namespace {

struct SignalCase {
    const char* name;
    int kernel;
    int newlib;
};

constexpr SignalCase kCases[] = {
    {"SIGINT", 2, 2},   {"SIGKILL", 9, 9},   {"SIGTERM", 15, 15}, {"SIGBUS", 7, 10},  {"SIGUSR1", 10, 30},
    {"SIGUSR2", 12, 31}, {"SIGCHLD", 17, 20}, {"SIGSTOP", 19, 17}, {"SIGCONT", 18, 19}, {"SIGSYS", 31, 12},
};

TEST(SignalNumbers, TranslateBothWays)
{
    for (const SignalCase& c : kCases) {
        EXPECT_EQ(kernelSignalNumber(c.newlib), c.kernel) << c.name;
        EXPECT_EQ(newlibSignalNumber(c.kernel), c.newlib) << c.name;
    }
}

TEST(SignalNumbers, KillsProbeStaysZeroAndUnknownSignalsAreRefused)
{
    EXPECT_EQ(kernelSignalNumber(0), 0);
    EXPECT_EQ(kernelSignalNumber(99), -1);
    EXPECT_EQ(newlibSignalNumber(64), -1);
}

TEST(SignalNumbers, WaitStatusesCarryNewlibsNumbers)
{
    EXPECT_EQ(newlibWaitStatus(3 << 8), 3 << 8);             // exited with 3
    EXPECT_EQ(newlibWaitStatus(10), 30);                     // killed by SIGUSR1
    EXPECT_EQ(newlibWaitStatus(0x80 | 11), 0x80 | 11);       // SIGSEGV, with a core
    EXPECT_EQ(newlibWaitStatus(0x7f | 20 << 8), 0x7f | 18 << 8); // stopped by SIGTSTP
}

} // namespace
