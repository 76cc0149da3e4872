/*
 * Translates signal numbers, wait statuses, signal sets and mask operations between newlib's
 * numbering and the kernel's. The number and set functions search one table, built from
 * GP2X_SIGNAL_NUMBERS, in either direction, and the wait status goes through the number lookup.
 * Nothing here changes state or makes a system call.
 */
#include "platform/gp2x_system/signal_numbers.h"

namespace {

struct SignalPair {
    int kernel;
    int newlib;
};

constexpr SignalPair kSignalPairs[] = {
#define X(name, kernel, newlib) {kernel, newlib},
    GP2X_SIGNAL_NUMBERS
#undef X
};

} // namespace

int kernelSignalNumber(int newlibSignal)
{
    if (newlibSignal == 0)
        return 0;
    for (const SignalPair& pair : kSignalPairs)
        if (pair.newlib == newlibSignal)
            return pair.kernel;
    return -1;
}

int newlibSignalNumber(int kernelSignal)
{
    if (kernelSignal == 0)
        return 0;
    for (const SignalPair& pair : kSignalPairs)
        if (pair.kernel == kernelSignal)
            return pair.newlib;
    return -1;
}

int newlibWaitStatus(int kernelStatus)
{
    // Exited: status << 8. Killed: the signal in bits 0-6, bit 7 for a core.
    // Stopped: 0x7f, the signal in bits 8-15.
    int low = kernelStatus & 0x7f;
    // Exit code 3 arrives as 0x0300; it holds no signal and passes unchanged.
    if (low == 0)
        return kernelStatus;
    if (low == 0x7f) {
        // Stopped by SIGSTOP: the kernel's 0x137f (19) becomes 0x117f (17).
        int stop = newlibSignalNumber((kernelStatus >> 8) & 0xff);
        return (kernelStatus & ~0xff00) | ((stop < 0 ? 0 : stop) << 8);
    }
    // SIGBUS with a core: 0x87 becomes 0x8a. An unlisted signal keeps the kernel's number, since 0
    // would read as a normal exit.
    int killed = newlibSignalNumber(low);
    return (kernelStatus & ~0x7f) | (killed < 0 ? low : killed);
}

unsigned long kernelSignalSet(unsigned long newlibSet)
{
    unsigned long kernelSet = 0;
    // SIGUSR1 moves from newlib's bit 30 to the kernel's bit 9.
    for (const SignalPair& pair : kSignalPairs)
        if (newlibSet & (1ul << pair.newlib))
            kernelSet |= 1ul << (pair.kernel - 1);
    return kernelSet;
}

unsigned long newlibSignalSet(unsigned long kernelSet)
{
    unsigned long newlibSet = 0;
    for (const SignalPair& pair : kSignalPairs)
        if (kernelSet & (1ul << (pair.kernel - 1)))
            newlibSet |= 1ul << pair.newlib;
    return newlibSet;
}

int kernelMaskChange(int newlibHow)
{
    constexpr int kNewlibSetMask = 0, kNewlibBlock = 1, kNewlibUnblock = 2;
    constexpr int kKernelBlock = 0, kKernelUnblock = 1, kKernelSetMask = 2;
    switch (newlibHow) {
    case kNewlibSetMask:
        return kKernelSetMask;
    case kNewlibBlock:
        return kKernelBlock;
    case kNewlibUnblock:
        return kKernelUnblock;
    default:
        return -1;
    }
}
