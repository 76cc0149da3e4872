/*
 * Reads a process's name, state, parent and start time from Linux's /proc, to tell which process
 * is the reader and whether it still runs. Those questions go through readProcessStat, which
 * fetches one line and leaves its meaning to parseStat; only the user comes from another file,
 * status. Nothing is cached, so an answer holds for the moment of the read.
 */
#include "tools/reader_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool readProcessStat(int pid, ReaderProcess::Stat& stat)
{
    char name[64];
    snprintf(name, sizeof name, "/proc/%d/stat", pid);
    FILE* file = fopen(name, "r");
    if (file == nullptr)
        return false;
    char line[1024];
    bool read = fgets(line, sizeof line, file) != nullptr;
    fclose(file);
    return read && ReaderProcess::parseStat(line, stat);
}

} // namespace

// Fields are counted from 3, because the first two lie before the last bracket: "7 (a) b) S 1 ..."
// gives command "a) b", state S and parent 1. On false, `stat` may already be partly filled.
bool ReaderProcess::parseStat(const std::string& line, Stat& stat)
{
    // The command may hold spaces and brackets itself: it ends at the last ')'.
    size_t open = line.find('(');
    size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    stat.command = line.substr(open + 1, close - open - 1);
    // After the command: state (field 3), parent (4), ..., start time (22).
    const char* rest = line.c_str() + close + 1;
    int field = 3;
    while (*rest != '\0' && field <= 22) {
        while (*rest == ' ')
            ++rest;
        if (*rest == '\0' || *rest == '\n')
            break;
        const char* end = rest;
        while (*end != '\0' && *end != ' ' && *end != '\n')
            ++end;
        std::string word(rest, end);
        if (field == 3)
            stat.state = word[0];
        else if (field == 4)
            stat.parent = atoi(word.c_str());
        else if (field == 22) {
            char* stop = nullptr;
            stat.startTime = strtoull(word.c_str(), &stop, 10);
            // Trailing characters that are not digits make the whole line fail; fields after the
            // start time are not looked at.
            return *stop == '\0';
        }
        rest = end;
        ++field;
    }
    return false;
}

bool ReaderProcess::isShell(const std::string& command)
{
    for (const char* shell : {"sh", "dash", "bash", "ash", "busybox", "ksh", "mksh", "zsh"})
        if (command == shell)
            return true;
    return false;
}

ReaderProcess ReaderProcess::ofThisProcess()
{
    ReaderProcess reader;
    Stat parent;
    int parentPid = static_cast<int>(getppid());
    // On failure the reader keeps pid 0, which alive() reports as not running.
    if (!readProcessStat(parentPid, parent))
        return reader;
    reader.pid = parentPid;
    reader.startTime = parent.startTime;
    reader.command = parent.command;
    Stat grandparent;
    // A shell whose parent is process 1 or 0, or can't be read, stays the reader itself.
    if (isShell(parent.command) && parent.parent > 1 && readProcessStat(parent.parent, grandparent)) {
        reader.pid = parent.parent;
        reader.startTime = grandparent.startTime;
        reader.command = grandparent.command;
    }
    return reader;
}

ReaderProcess ReaderProcess::running(int pid, unsigned long long startTime)
{
    ReaderProcess reader;
    reader.pid = pid;
    reader.startTime = startTime;
    Stat stat;
    // The command is taken only from the same process: had the pid been reused, the start times
    // would differ and it stays empty.
    if (pid > 0 && readProcessStat(pid, stat) && stat.startTime == startTime)
        reader.command = stat.command;
    return reader;
}

bool ReaderProcess::stopped(int pid)
{
    Stat stat;
    // Linux 2.4 says T for both; later kernels t for a tracer's stop.
    return pid > 0 && readProcessStat(pid, stat) && (stat.state == 'T' || stat.state == 't');
}

long ReaderProcess::userOf(int pid)
{
    // Its status's "Uid:" line: real, effective, saved and file-system users.
    // (The owner of /proc/<pid> is root for a process that changed users.)
    char name[64];
    snprintf(name, sizeof name, "/proc/%d/status", pid);
    FILE* file = pid > 0 ? fopen(name, "r") : nullptr;
    if (file == nullptr)
        return -1;
    long user = -1;
    char line[256];
    while (fgets(line, sizeof line, file) != nullptr) {
        long real = 0, effective = 0;
        // The blank in the format also matches tabs: "Uid: 1000 0 0 0" yields 0, the effective
        // user.
        if (sscanf(line, "Uid: %ld %ld", &real, &effective) == 2) {
            user = effective;
            break;
        }
    }
    fclose(file);
    return user;
}

bool ReaderProcess::alive() const
{
    Stat stat;
    // Replacing the program by exec keeps pid and start time, so only the command shows it. A
    // zombie keeps its /proc entry until its parent waits for it, hence the state test.
    return pid > 0 && readProcessStat(pid, stat) && stat.startTime == startTime &&
           (command.empty() || stat.command == command) && stat.state != 'Z' && stat.state != 'X';
}
