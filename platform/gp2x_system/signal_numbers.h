#pragma once
// Signal numbers as Linux on ARM has them against newlib's (BSD's from
// SIGBUS on). Pure, so a test on the host can check it; the device build
// checks the newlib column against newlib's own <signal.h>.

//   X(name, kernel's number, newlib's number)
#define GP2X_SIGNAL_NUMBERS \
    X(SIGHUP, 1, 1) \
    X(SIGINT, 2, 2) \
    X(SIGQUIT, 3, 3) \
    X(SIGILL, 4, 4) \
    X(SIGTRAP, 5, 5) \
    X(SIGABRT, 6, 6) \
    X(SIGBUS, 7, 10) \
    X(SIGFPE, 8, 8) \
    X(SIGKILL, 9, 9) \
    X(SIGUSR1, 10, 30) \
    X(SIGSEGV, 11, 11) \
    X(SIGUSR2, 12, 31) \
    X(SIGPIPE, 13, 13) \
    X(SIGALRM, 14, 14) \
    X(SIGTERM, 15, 15) \
    X(SIGCHLD, 17, 20) \
    X(SIGCONT, 18, 19) \
    X(SIGSTOP, 19, 17) \
    X(SIGTSTP, 20, 18) \
    X(SIGTTIN, 21, 21) \
    X(SIGTTOU, 22, 22) \
    X(SIGURG, 23, 16) \
    X(SIGXCPU, 24, 24) \
    X(SIGXFSZ, 25, 25) \
    X(SIGVTALRM, 26, 26) \
    X(SIGPROF, 27, 27) \
    X(SIGWINCH, 28, 28) \
    X(SIGIO, 29, 23) \
    X(SIGSYS, 31, 12)

// The kernel's number for newlib's signal; 0 stays 0 (kill's probe); -1
// for a signal the kernel lacks.
int kernelSignalNumber(int newlibSignal);

// newlib's number for the kernel's signal; -1 for one newlib lacks.
int newlibSignalNumber(int kernelSignal);

// A wait status from the kernel with its signal numbers in newlib's.
int newlibWaitStatus(int kernelStatus);

// Signal sets: newlib's sets bit 1 << n for signal n; the kernel's old
// (one-word) sets bit 1 << (n - 1). Signals the other side lacks drop out.
unsigned long kernelSignalSet(unsigned long newlibSet);
unsigned long newlibSignalSet(unsigned long kernelSet);

// sigprocmask()'s "how": newlib numbers SIG_SETMASK, SIG_BLOCK and
// SIG_UNBLOCK 0, 1, 2, the kernel SIG_BLOCK, SIG_UNBLOCK and SIG_SETMASK
// 0, 1, 2. -1 for anything else.
int kernelMaskChange(int newlibHow);
