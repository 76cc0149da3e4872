#pragma once
// open()'s flags as newlib numbers them (its <sys/_default_fcntl.h>, BSD's
// values) and as Linux 2.4 on ARM does. Pure, so a test on the host can
// check it; the device build checks the newlib values against newlib's own.

namespace newlib_open {
constexpr int kAccessMode = 0x0003;
constexpr int kAppend = 0x0008;
// FASYNC: newlib has no O_ASYNC.
constexpr int kAsync = 0x0040;
constexpr int kCreate = 0x0200;
constexpr int kTruncate = 0x0400;
constexpr int kExclusive = 0x0800;
constexpr int kSync = 0x2000;
constexpr int kNonBlock = 0x4000;
constexpr int kNoControllingTerminal = 0x8000;
constexpr int kCloseOnExec = 0x40000;
// fopen's "b": the same as without on Linux.
constexpr int kBinary = 0x10000;
constexpr int kDirect = 0x80000;
constexpr int kNoFollow = 0x100000;
constexpr int kDirectory = 0x200000;
} // namespace newlib_open

namespace kernel_open {
constexpr int kAccessMode = 00003;
constexpr int kCreate = 00100;
constexpr int kExclusive = 00200;
constexpr int kNoControllingTerminal = 00400;
constexpr int kTruncate = 01000;
constexpr int kAppend = 02000;
constexpr int kNonBlock = 04000;
constexpr int kSync = 010000;
constexpr int kAsync = 020000;
constexpr int kDirectory = 040000;
constexpr int kNoFollow = 0100000;
constexpr int kDirect = 0200000;
constexpr int kLargeFile = 0400000;
// fcntl(F_SETFD)'s flag; Linux 2.4's open() has no close-on-exec flag.
constexpr int kDescriptorCloseOnExec = 1;
} // namespace kernel_open

// fcntl()'s commands for the process that a descriptor's signals go to.
namespace newlib_owner {
constexpr int kGet = 5;
constexpr int kSet = 6;
} // namespace newlib_owner

namespace kernel_owner {
constexpr int kGet = 9;
constexpr int kSet = 8;
} // namespace kernel_owner

struct KernelOpenFlags {
    int flags = 0;            // for the kernel's open()
    bool closeOnExec = false; // to be set with fcntl() after the open
    bool unknown = false;     // newlib flags the kernel has no word for
};

// The kernel's flags for newlib's; files are always opened large, so that
// sizes past 2 GiB are reported, not refused.
KernelOpenFlags kernelOpenFlags(int newlibFlags);

// The kernel's flags (as fcntl(F_GETFL) reports them) in newlib's numbers.
int newlibOpenFlags(int kernelFlags);
