/*
 * Starts a program with its output sent to files, waits for it under a time limit and reports its
 * time, peak memory and ending. runChild prepares the argument and environment arrays, blocks
 * SIGCHLD, spawns the child and leaves the wait, and the kill if time runs out, to reap. The
 * signal must be blocked before the spawn and stay so until reap returns, or a child that ends
 * early could go unnoticed until the deadline.
 */
#include "bench/child_run.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

int64_t monotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so the product is computed in 64 bits whatever the size of
    // time_t.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string commandText(const std::vector<std::string>& argv)
{
    // Words are not quoted: {"a b"} and {"a", "b"} give the same text.
    std::string text;
    for (const std::string& word : argv)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

namespace {
// This process's environment with `extra` put in; an entry of the same
// name is replaced.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        // The name keeps its '=', so an added "PATH=/bin" replaces "PATH=/usr/bin" but leaves
        // "PATHEXT=x" alone.
        std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : extra)
            replaced = replaced || added.compare(0, name.size(), name) == 0;
        if (!replaced)
            merged.push_back(text);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The result points into the strings' own buffers, so `words` must outlive it unchanged. The
// closing null marks the end of the array for the spawn.
std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> result;
    for (std::string& word : words)
        result.push_back(word.data());
    result.push_back(nullptr);
    return result;
}

// Waits for `child` to end, at most `seconds`; kills it after that. The
// caller has blocked SIGCHLD, so its arrival wakes sigtimedwait at once.
bool reap(pid_t child, double seconds, int* status, rusage* usage)
{
    // Fixed once, so wake-ups for other children do not lengthen the wait.
    int64_t deadline = monotonicNanoseconds() + static_cast<int64_t>(seconds * 1e9);
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    for (;;) {
        pid_t reaped = wait4(child, status, WNOHANG, usage);
        if (reaped == child)
            return true;
        if (reaped < 0 && errno != EINTR)
            return false;
        int64_t left = deadline - monotonicNanoseconds();
        if (left <= 0)
            break;
        // With 2.5 s left this is 2 s and 500000000 ns; the nanoseconds must stay below one
        // billion.
        timespec wait = {static_cast<time_t>(left / 1000000000),
                         static_cast<long>(left % 1000000000)};
        // The result is ignored: after a signal, a timeout or an interruption, wait4 decides. A
        // SIGCHLD that came since the last wait4 is still pending and ends this at once.
        sigtimedwait(&childSignal, nullptr, &wait);
    }
    kill(child, SIGKILL);
    // Collects the killed child, so no zombie stays and `usage` is filled in.
    while (wait4(child, status, 0, usage) < 0 && errno == EINTR) {
    }
    return false;
}
} // namespace

ChildRun runChild(const std::vector<std::string>& argv, const std::string& outputPath,
                  const std::string& errorPath, const std::vector<std::string>& environment,
                  double timeoutSeconds)
{
    ChildRun run;
    std::vector<std::string> words = argv;
    std::vector<std::string> variables = mergedEnvironment(environment);
    std::vector<char*> wordPointers = pointers(words);
    std::vector<char*> variablePointers = pointers(variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    // SIGCHLD stays blocked here, so its arrival can be waited for, and is
    // open in the child, which starts with a plain signal mask.
    sigset_t childSignal, previous, none;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigemptyset(&none);
    sigprocmask(SIG_BLOCK, &childSignal, &previous);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without this flag the mask set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    run.startNanoseconds = monotonicNanoseconds();
    pid_t child = 0;
    int failure = posix_spawnp(&child, wordPointers[0], &actions, &attributes, wordPointers.data(),
                               variablePointers.data());
    // Released before the check, so both outcomes free them.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        run.description = "could not be started: " + std::string(strerror(failure));
        return run;
    }

    int status = 0;
    rusage usage = {};
    bool ended = reap(child, timeoutSeconds, &status, &usage);
    run.milliseconds = (monotonicNanoseconds() - run.startNanoseconds) / 1e6;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    run.peakKilobytes = usage.ru_maxrss;
    // Tested first, since a child killed at the deadline would otherwise read as ended by a
    // signal.
    if (!ended) {
        run.description = "still running after " +
                          std::to_string(static_cast<int>(timeoutSeconds)) + " s: killed";
    } else if (WIFEXITED(status)) {
        run.succeeded = WEXITSTATUS(status) == 0;
        run.description = "exit status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        run.description = "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return run;
}
