/*
 * Checks the translation of newlib's open flags into the kernel's and back. One table of flag
 * words drives both directions: kernelOpenFlags gives a kernel word and two booleans, closeOnExec
 * and unknown, and newlibOpenFlags has to turn that kernel word back into the first one. Separate
 * tests cover a flag without a kernel word, the binary flag, and the FASYNC and owner numbers,
 * which are compared with a kernel header.
 */
#include "platform/gp2x_system/open_flags.h"

#include <gtest/gtest.h>

#include "tests/gp2x_system/kernel_headers.h"

namespace {

using namespace newlib_open;

// Part of the kernel word in every row, plain reading included, so a translation that leaves it
// out fails the whole table.
constexpr int kLarge = kernel_open::kLargeFile;

struct FlagCase {
    const char* name;
    int newlib;
    int kernel;
    bool closeOnExec;
};

// Access modes 0, 1 and 2 keep their values while the other bits move: 2 | kAppend has to give 02
// | 02000 | kLarge.
const FlagCase kCases[] = {
    {"read only", 0, 0 | kLarge, false},
    {"write, create, truncate", 1 | kCreate | kTruncate, 01 | 0100 | 01000 | kLarge, false},
    {"read-write, append", 2 | kAppend, 02 | 02000 | kLarge, false},
    {"exclusive creation", 1 | kCreate | kExclusive, 01 | 0100 | 0200 | kLarge, false},
    {"non-blocking, no terminal", kNonBlock | kNoControllingTerminal, 04000 | 0400 | kLarge, false},
    {"directory, no links followed", kDirectory | kNoFollow, 040000 | 0100000 | kLarge, false},
    {"synchronous, direct", 1 | kSync | kDirect, 01 | 010000 | 0200000 | kLarge, false},
    {"signal when ready (FASYNC)", 2 | kAsync, 02 | 020000 | kLarge, false},
    {"close on exec is not a flag of Linux 2.4's open", kCloseOnExec, 0 | kLarge, true},
};

TEST(OpenFlags, NewlibsFlagsBecomeTheKernels)
{
    for (const FlagCase& c : kCases) {
        KernelOpenFlags kernel = kernelOpenFlags(c.newlib);
        EXPECT_EQ(kernel.flags, c.kernel) << c.name;
        EXPECT_EQ(kernel.closeOnExec, c.closeOnExec) << c.name;
        EXPECT_FALSE(kernel.unknown) << c.name;
    }
}

TEST(OpenFlags, AFlagWithoutAKernelWordIsReported)
{
    // newlib's flag for a BSD shared lock: Linux's open has none.
    constexpr int newlibSharedLock = 0x0080;
    EXPECT_TRUE(kernelOpenFlags(newlibSharedLock).unknown);
}

TEST(OpenFlags, TheBinaryFlagOfFopenIsNoFlagAtAll)
{
    // fopen(path, "wb") asks for O_WRONLY | O_CREAT | O_TRUNC | O_BINARY.
    constexpr int newlibBinary = 0x10000, newlibWriteCreateTruncate = 0x0001 | 0x0200 | 0x0400;
    KernelOpenFlags kernel = kernelOpenFlags(newlibWriteCreateTruncate | newlibBinary);
    // The binary bit is dropped without a report, unlike the shared lock above, so fopen's "b"
    // does not make an open fail as unknown.
    EXPECT_FALSE(kernel.unknown);
    EXPECT_EQ(kernel.flags, kernelOpenFlags(newlibWriteCreateTruncate).flags);
}

TEST(OpenFlags, TheKernelsFlagsComeBackAsNewlibs)
{
    for (const FlagCase& c : kCases) {
        // The close on exec row cannot come back: its kernel word is kLarge alone, the same as for
        // read only, which has to give 0.
        if (!c.closeOnExec) {
            EXPECT_EQ(newlibOpenFlags(c.kernel), c.newlib) << c.name;
        }
    }
}

// What the resident decoder's listener is given to raise SIGIO: the kernel's
// own numbers, from its headers.
TEST(OpenFlags, TheSignalFlagAndTheOwnerCommandsAreTheKernels)
{
    const std::map<std::string, long> kernel = kernelHeaderNumbers("asm-generic/fcntl.h", "");
    // Has to stop the test here, because at() below throws on a missing name.
    ASSERT_TRUE(kernel.count("FASYNC") && kernel.count("F_SETOWN") && kernel.count("F_GETOWN"))
        << kernelHeaderPath("asm-generic/fcntl.h");
    EXPECT_EQ(kernel.at("FASYNC"), kernel_open::kAsync);
    EXPECT_EQ(kernel.at("F_SETOWN"), kernel_owner::kSet);
    EXPECT_EQ(kernel.at("F_GETOWN"), kernel_owner::kGet);
}

} // namespace
