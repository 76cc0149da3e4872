// Processes: fork, exec, wait, exit, ids, sessions and priorities. Wait
// statuses carry newlib's signal numbers (signal_numbers.h).

#include <cerrno>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gp2x_system/signal_numbers.h"
#include "platform/gp2x_system/system_call.h"

extern "C" {

int _fork()
{
    return GP2X_LIBRARY_CALL(fork);
}

// The program started begins without this one's interval timer: Linux
// keeps the timer across exec, and its SIGALRM (by which the device's
// joystick samples the buttons) would end a program that does not catch it,
// such as the menu. When the exec fails, the timer runs on.
int _execve(const char* path, char* const argv[], char* const envp[])
{
    const struct itimerval none = {{0, 0}, {0, 0}};
    struct itimerval had = none;
    const bool stopped = setitimer(ITIMER_REAL, &none, &had) == 0;
    const int result = GP2X_LIBRARY_CALL(execve, path, argv, envp);
    const int error = errno;
    if (stopped && (had.it_value.tv_sec != 0 || had.it_value.tv_usec != 0))
        setitimer(ITIMER_REAL, &had, nullptr);
    errno = error;
    return result;
}

pid_t waitpid(pid_t process, int* status, int options)
{
    // WNOHANG and WUNTRACED are 1 and 2 on both sides.
    int kernelStatus = 0;
    long result = GP2X_LIBRARY_CALL(wait4, process, &kernelStatus, options, 0);
    if (result > 0 && status != nullptr)
        *status = newlibWaitStatus(kernelStatus);
    return static_cast<pid_t>(result);
}

int _wait(int* status)
{
    return waitpid(-1, status, 0);
}

void _exit(int status)
{
    for (;;)
        GP2X_CALL(exit, status);
}

int _getpid()
{
    return GP2X_CALL(getpid);
}

pid_t getppid(void)
{
    return GP2X_CALL(getppid);
}

uid_t getuid(void)
{
    return static_cast<uid_t>(GP2X_CALL(getuid));
}

uid_t geteuid(void)
{
    return static_cast<uid_t>(GP2X_CALL(geteuid));
}

gid_t getgid(void)
{
    return static_cast<gid_t>(GP2X_CALL(getgid));
}

pid_t setsid(void)
{
    return GP2X_LIBRARY_CALL(setsid);
}

int setpriority(int which, id_t who, int priority)
{
    // PRIO_PROCESS, PRIO_PGRP and PRIO_USER are Linux's numbers already.
    return GP2X_LIBRARY_CALL(setpriority, which, who, priority);
}

// No password database is read: DjVuLibre asks only to expand "~user".
struct passwd* getpwnam(const char*)
{
    unavailable("getpwnam");
    return nullptr;
}

struct passwd* getpwuid(uid_t)
{
    unavailable("getpwuid");
    return nullptr;
}

} // extern "C"
