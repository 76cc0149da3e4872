/*
 * Translates open()'s flags between newlib's numbers and the kernel's, with one table of pairs
 * serving both directions. The access mode has the same values on both sides and is copied by
 * mask. Close-on-exec, binary and large-file have no pair, so kernelOpenFlags() handles them by
 * itself.
 */
#include "platform/gp2x_system/open_flags.h"

namespace {

struct FlagPair {
    int newlib;
    int kernel;
};

constexpr FlagPair kFlagPairs[] = {
    {newlib_open::kAppend, kernel_open::kAppend},
    {newlib_open::kAsync, kernel_open::kAsync},
    {newlib_open::kCreate, kernel_open::kCreate},
    {newlib_open::kTruncate, kernel_open::kTruncate},
    {newlib_open::kExclusive, kernel_open::kExclusive},
    {newlib_open::kSync, kernel_open::kSync},
    {newlib_open::kNonBlock, kernel_open::kNonBlock},
    {newlib_open::kNoControllingTerminal, kernel_open::kNoControllingTerminal},
    {newlib_open::kDirect, kernel_open::kDirect},
    {newlib_open::kNoFollow, kernel_open::kNoFollow},
    {newlib_open::kDirectory, kernel_open::kDirectory},
};

} // namespace

KernelOpenFlags kernelOpenFlags(int newlibFlags)
{
    KernelOpenFlags result;
    // Both number read, write and both as 0, 1 and 2.
    result.flags = (newlibFlags & newlib_open::kAccessMode) | kernel_open::kLargeFile;
    int left = newlibFlags & ~(newlib_open::kAccessMode | newlib_open::kBinary);
    if (left & newlib_open::kCloseOnExec) {
        result.closeOnExec = true;
        left &= ~newlib_open::kCloseOnExec;
    }
    for (const FlagPair& pair : kFlagPairs) {
        if (left & pair.newlib) {
            result.flags |= pair.kernel;
            left &= ~pair.newlib;
        }
    }
    // Every flag understood has been cleared from left, so a remaining bit has no translation.
    // 0x0601 (write, create, truncate) leaves 0 and gives octal 0401101.
    result.unknown = left != 0;
    return result;
}

int newlibOpenFlags(int kernelFlags)
{
    // Kernel bits without a pair, such as large-file, are dropped without a report.
    int result = kernelFlags & kernel_open::kAccessMode;
    for (const FlagPair& pair : kFlagPairs)
        if (kernelFlags & pair.kernel)
            result |= pair.newlib;
    return result;
}
