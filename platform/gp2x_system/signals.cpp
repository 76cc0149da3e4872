// Signals by Linux 2.4's old sigaction(), with newlib's numbers: every
// handler the program installs is reached through one dispatcher that gives
// it newlib's number for the kernel's, and returns through sigreturn. Also
// sending signals and the signal mask.

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/gp2x_system/kernel_records.h"
#include "platform/gp2x_system/signal_numbers.h"
#include "platform/gp2x_system/system_call.h"

// Each row of the table becomes one check against <csignal>, so a wrong newlib number stops the
// build.
#define X(name, kernel, newlib) static_assert(newlib == name, "newlib's " #name);
GP2X_SIGNAL_NUMBERS
#undef X

extern "C" void gp2xSignalReturn();

namespace {

constexpr unsigned long kKernelNoChildStop = 0x00000001;
constexpr unsigned long kKernelRestorer = 0x04000000;
constexpr unsigned long kKernelRestart = 0x10000000;
constexpr int kNewlibNoChildStop = SA_NOCLDSTOP;

// The program's handlers, by newlib's number.
void (*handlers[NSIG])(int);

// The kernel knows this one function for all of the program's own handlers. It runs as the signal
// handler itself, and the tests keep it from calling an empty slot or reading outside the table.
void dispatch(int kernelSignal)
{
    int signal = newlibSignalNumber(kernelSignal);
    if (signal > 0 && signal < NSIG && handlers[signal] != SIG_DFL && handlers[signal] != SIG_IGN)
        handlers[signal](signal);
}

// SIG_DFL and SIG_IGN are markers the kernel acts on itself, so they go to it directly and never
// into the table.
bool isOwnHandler(void (*handler)(int))
{
    return handler != SIG_DFL && handler != SIG_IGN;
}

// Common path of sigaction() and signal(). A null action changes nothing and only asks for the
// present one; extraFlags are kernel flags added to the new action.
int changeAction(int signal, const struct sigaction* action, struct sigaction* previous, unsigned long extraFlags)
{
    // The range is checked first because the number also indexes handlers. Signal 0 is refused
    // too: it is only a probe for kill.
    int kernelSignal = signal > 0 && signal < NSIG ? kernelSignalNumber(signal) : -1;
    if (kernelSignal <= 0) {
        errno = EINVAL;
        return -1;
    }
    KernelSigaction wanted{};
    if (action != nullptr) {
        wanted.handler = isOwnHandler(action->sa_handler) ? dispatch : action->sa_handler;
        wanted.mask = kernelSignalSet(action->sa_mask);
        wanted.flags = kKernelRestorer | extraFlags;
        if (action->sa_flags & kNewlibNoChildStop)
            wanted.flags |= kKernelNoChildStop;
        wanted.restorer = gp2xSignalReturn;
    }
    KernelSigaction had{};
    void (*hadHandler)(int) = handlers[signal];
    // Stored before the system call, because the signal may arrive as soon as the kernel has the
    // new action, and dispatch() must find the handler by then.
    if (action != nullptr && isOwnHandler(action->sa_handler))
        handlers[signal] = action->sa_handler;
    if (GP2X_LIBRARY_CALL(sigaction, kernelSignal, action != nullptr ? &wanted : nullptr, &had) < 0) {
        // The kernel refuses some signals, SIGKILL among them; the table then goes back to what it
        // held.
        handlers[signal] = hadHandler;
        return -1;
    }
    if (previous != nullptr) {
        // Callers never see dispatch(). If one saved it and installed it again, it would enter the
        // table and call itself without end.
        previous->sa_handler = had.handler == dispatch ? hadHandler : had.handler;
        previous->sa_mask = static_cast<sigset_t>(newlibSignalSet(had.mask));
        previous->sa_flags = (had.flags & kKernelNoChildStop) ? kNewlibNoChildStop : 0;
    }
    return 0;
}

} // namespace

extern "C" {

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous)
{
    return changeAction(signal, action, previous, 0);
}

// As on other Linux systems: the handler stays, and calls it interrupted
// are restarted.
_sig_func_ptr signal(int signal, _sig_func_ptr handler)
{
    // Zeroed, so no further signals are blocked while the handler runs.
    struct sigaction action{};
    action.sa_handler = handler;
    struct sigaction previous{};
    if (changeAction(signal, &action, &previous, kKernelRestart) < 0)
        return SIG_ERR;
    return previous.sa_handler;
}

_sig_func_ptr _signal_r(struct _reent*, int signal, _sig_func_ptr handler)
{
    // The parameter hides the function of the same name, hence the leading colons.
    return ::signal(signal, handler);
}

int _kill(int process, int signal)
{
    int kernel = kernelSignalNumber(signal);
    // Signal 0 passes through and only tests whether the process can be signalled.
    if (kernel < 0) {
        errno = EINVAL;
        return -1;
    }
    return GP2X_LIBRARY_CALL(kill, process, kernel);
}

int raise(int signal)
{
    return kill(getpid(), signal);
}

int _raise_r(struct _reent*, int signal)
{
    return raise(signal);
}

int sigprocmask(int how, const sigset_t* set, sigset_t* previous)
{
    int kernelHow = kernelMaskChange(how);
    // Without a set, how has no meaning and is not checked; the call then only reads the mask.
    if (set != nullptr && kernelHow < 0) {
        errno = EINVAL;
        return -1;
    }
    unsigned long wanted = set != nullptr ? kernelSignalSet(*set) : 0;
    unsigned long had = 0;
    if (GP2X_LIBRARY_CALL(sigprocmask, kernelHow < 0 ? 0 : kernelHow, set != nullptr ? &wanted : nullptr, &had) < 0)
        return -1;
    if (previous != nullptr)
        *previous = static_cast<sigset_t>(newlibSignalSet(had));
    return 0;
}

} // extern "C"
