/*
 * Checks how signal numbers are translated between newlib and the kernel: as single numbers,
 * inside wait statuses and as bits of a signal set. Numbers and sets are tested in both
 * directions, wait statuses from the kernel to newlib, and the renumbered mask changes from newlib
 * to the kernel.
 */
#include "platform/gp2x_system/signal_numbers.h"

#include <gtest/gtest.h>

namespace {

struct SignalCase {
    const char* name;
    int kernel;
    int newlib;
};

// The same number can mean different signals: 10 is SIGUSR1 to the kernel but SIGBUS to newlib, so
// a number passed on untranslated would name the wrong one.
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
    // The low byte decides what is translated: 0 is an exit, whose code stays; 0x7f is a stop,
    // whose signal lies in bits 8 to 15; otherwise the low seven bits are the signal and 0x80
    // marks a core.
    EXPECT_EQ(newlibWaitStatus(3 << 8), 3 << 8);             // exited with 3
    EXPECT_EQ(newlibWaitStatus(10), 30);                     // killed by SIGUSR1
    EXPECT_EQ(newlibWaitStatus(0x80 | 11), 0x80 | 11);       // SIGSEGV, with a core
    EXPECT_EQ(newlibWaitStatus(0x7f | 20 << 8), 0x7f | 18 << 8); // stopped by SIGTSTP
}

} // namespace

namespace {

TEST(SignalNumbers, SetsMoveEachSignalToItsOwnBit)
{
    // newlib: SIGINT 1 << 2, SIGTERM 1 << 15, SIGUSR1 1 << 30, SIGCHLD 1 << 20.
    unsigned long newlibSet = 1ul << 2 | 1ul << 15 | 1ul << 30 | 1ul << 20;
    // Kernel: SIGINT 1 << 1, SIGTERM 1 << 14, SIGUSR1 1 << 9, SIGCHLD 1 << 16.
    unsigned long kernelSet = 1ul << 1 | 1ul << 14 | 1ul << 9 | 1ul << 16;
    // The kernel's bit is the signal's number minus one, newlib's the number itself: SIGUSR1 moves
    // from bit 30 to bit 10 - 1 = 9.
    EXPECT_EQ(kernelSignalSet(newlibSet), kernelSet);
    EXPECT_EQ(newlibSignalSet(kernelSet), newlibSet);
    EXPECT_EQ(kernelSignalSet(0), 0ul);
}

TEST(SignalNumbers, MaskChangesAreRenumbered)
{
    EXPECT_EQ(kernelMaskChange(1), 0); // SIG_BLOCK
    EXPECT_EQ(kernelMaskChange(2), 1); // SIG_UNBLOCK
    EXPECT_EQ(kernelMaskChange(0), 2); // SIG_SETMASK
    // Failure has to be -1, since 0 is a valid answer for SIG_BLOCK.
    EXPECT_EQ(kernelMaskChange(3), -1);
}

} // namespace
