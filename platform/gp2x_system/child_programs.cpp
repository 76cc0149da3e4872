// Starting other programs: exec with the environment, popen(), pclose()
// and system() by fork, pipe, dup2, execve and wait4 (newlib has none of
// them for this target).

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts other programs on top of the kernel's execve, handing each one the caller's environment.
// popen() and system() fork a child that becomes the shell, and the parent later collects it with
// waitpid. The table of pipes ties each stream popen() returned to its child, so that pclose()
// knows which process to wait for.
extern "C" char** environ;

namespace {

constexpr const char* kShell = "/bin/sh";
constexpr int kMaxArguments = 64;

struct Pipe {
    FILE* stream = nullptr;
    pid_t child = -1;
};
constexpr int kMaxPipes = 16;
Pipe pipes[kMaxPipes];

[[noreturn]] void runShell(const char* command)
{
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command), nullptr};
    execve(kShell, argv, environ);
    // Reached only when execve fails. _exit skips the stdio flush, which would write out a second
    // time whatever the parent had buffered at the fork.
    _exit(127);
}

pid_t waitForChild(pid_t child, int* status)
{
    pid_t result;
    // A signal handler can interrupt the wait while the child still runs, so EINTR means try
    // again.
    do
        result = waitpid(child, status, 0);
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

extern "C" {

int execv(const char* path, char* const argv[])
{
    return execve(path, argv, environ);
}

int execl(const char* path, const char* argument, ...)
{
    char* argv[kMaxArguments + 1];
    int count = 0;
    argv[count++] = const_cast<char*>(argument);
    va_list arguments;
    va_start(arguments, argument);
    while (argv[count - 1] != nullptr) {
        // At most 63 strings fit, argv[0] included: a 64th that is not null gives E2BIG.
        if (count == kMaxArguments) {
            va_end(arguments);
            errno = E2BIG;
            return -1;
        }
        argv[count++] = va_arg(arguments, char*);
    }
    va_end(arguments);
    return execve(path, argv, environ);
}

FILE* popen(const char* command, const char* mode)
{
    bool reading = mode != nullptr && mode[0] == 'r';
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w') || command == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    int slot = 0;
    // A null stream marks a free slot.
    while (slot < kMaxPipes && pipes[slot].stream != nullptr)
        ++slot;
    if (slot == kMaxPipes) {
        errno = EMFILE;
        return nullptr;
    }
    int ends[2];
    if (pipe(ends) < 0)
        return nullptr;
    int ours = reading ? ends[0] : ends[1];
    int theirs = reading ? ends[1] : ends[0];
    pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return nullptr;
    }
    if (child == 0) {
        dup2(theirs, reading ? STDOUT_FILENO : STDIN_FILENO);
        close(ends[0]);
        close(ends[1]);
        // The other streams' ends stay with the parent.
        for (const Pipe& other : pipes)
            if (other.stream != nullptr)
                close(fileno(other.stream));
        runShell(command);
    }
    // While the parent held a write end too, reading the stream would never reach end of file.
    close(theirs);
    fcntl(ours, F_SETFD, FD_CLOEXEC);
    FILE* stream = fdopen(ours, reading ? "r" : "w");
    if (stream == nullptr) {
        // Closed before the wait, or a child blocked on the pipe would never end.
        close(ours);
        waitForChild(child, nullptr);
        return nullptr;
    }
    pipes[slot].stream = stream;
    pipes[slot].child = child;
    return stream;
}

int pclose(FILE* stream)
{
    for (Pipe& entry : pipes) {
        if (entry.stream == stream && stream != nullptr) {
            pid_t child = entry.child;
            entry = Pipe();
            // Flushes and closes our end first: a child reading its input to the end exits only
            // then.
            fclose(stream);
            int status = 0;
            if (waitForChild(child, &status) < 0)
                return -1;
            // The raw wait status: exit code 3 comes back as 768, for WEXITSTATUS to decode.
            return status;
        }
    }
    errno = ECHILD;
    return -1;
}

int system(const char* command)
{
    if (command == nullptr)
        return 1;
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
        runShell(command);
    int status = 0;
    if (waitForChild(child, &status) < 0)
        return -1;
    return status;
}

} // extern "C"
