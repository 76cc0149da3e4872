/*
 * Starts programs or copies of the test process, ends and reaps them, and reads /proc to tell what
 * they and other processes are doing. start opens the output file and hands on to spawn, which
 * prepares the arguments and environment and gives startCopy, where the fork is, a body that ends
 * in execve. From then on pid is the shared state: running is where the child is reaped and pid
 * goes back to -1, and waitForExit, signal and stop go through it. The /proc readers expect
 * processes to vanish while they look, and then give an empty result or -1.
 */
#include "tests/support/child_process.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// How long a condition must last to count as steady.
constexpr useconds_t kSteadyMicroseconds = 50000;

// Root passes every permission check through three capabilities. Without
// them, also across exec (the bounding set), root obeys the mode bits like
// any owner, and can still reach the build tree wherever it lies.
bool dropFileRights()
{
    const int rights[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    // Version 3 of this interface splits the capability sets over two 32-bit words, hence the
    // array of two; pid 0 means the caller itself.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int right : rights) {
        // An exec by root refills the permitted set from the bounding set, so clearing only the
        // sets below would be undone by execve.
        if (prctl(PR_CAPBSET_DROP, right, 0, 0, 0) != 0)
            return false;
        for (__user_cap_data_struct& set : data) {
            set.effective &= ~(1u << right);
            set.permitted &= ~(1u << right);
            set.inheritable &= ~(1u << right);
        }
    }
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ChildProcess::~ChildProcess()
{
    // Returns at once when the child was never started or is already reaped; otherwise it may
    // block for two grace periods.
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& directory,
                         const std::map<std::string, std::string>& environment,
                         const std::string& outputPath, int keptDescriptor)
{
    std::vector<std::string> args = argv;
    args[0] = programPath(argv[0]);
    if (args[0].empty())
        args[0] = argv[0]; // the exec fails and the child ends with 127
    // Both streams share this one descriptor and so one file offset: they interleave instead of
    // overwriting each other. O_CLOEXEC does not pass to the copies dup2 makes, so 1 and 2 survive
    // the exec. A failed open gives -1, which spawn takes as the test's own streams.
    int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool started = spawn(args, directory, environment, output, output, keptDescriptor);
    if (output >= 0)
        close(output);
    return started;
}

bool ChildProcess::spawn(const std::vector<std::string>& argv, const std::string& directory,
                         const std::map<std::string, std::string>& environment, int output,
                         int errors, int kept, bool unprivileged)
{
    // Everything the child needs is made before the fork: after it, in a
    // test with threads, the child may only make plain system calls.
    std::vector<std::string> entries = environmentWith(environment);
    // The pointers lead into the strings of entries, which must not change from here on; execve
    // needs the closing null in both arrays.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args)
        argp.push_back(arg.data());
    argp.push_back(nullptr);

    return startCopy([&] {
        // Must come before the closing loop: an output on descriptor 7 is first copied to 1, then
        // 7 itself is closed.
        if (output >= 0)
            dup2(output, 1);
        if (errors >= 0)
            dup2(errors, 2);
        int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) {
            dup2(nothing, 0);
            close(nothing);
        }
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != kept)
                close(fd);
        }
        // Done before chdir, so that the directory too is entered under the reduced rights. The
        // statuses 125, 126 and 127 tell which step failed.
        if (unprivileged && geteuid() == 0 && !dropFileRights())
            return 125;
        if (chdir(directory.c_str()) != 0)
            return 126;
        execve(argp[0], argp.data(), envp.data());
        return 127;
    });
}

bool ChildProcess::startCopy(const std::function<int()>& body)
{
    // Forgets the last child's end, so one object can start several in turn. Call it only when no
    // child is running: the fork overwrites pid, and the earlier child could no longer be reaped
    // or stopped.
    exited = false;
    exitStatus = -1;
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Ended with the test even when the test dies without its destructors.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, its death signal would never come; a
        // changed parent shows that.
        if (getppid() != parent)
            _exit(125);
        int status = 1;
        // An exception must not leave the copy, which would otherwise go on as a second test run;
        // status then stays 1.
        try {
            status = body();
        } catch (...) {
        }
        // _exit skips exit handlers and the flushing of stdio buffers, which are copies of the
        // test's own and would be written twice.
        _exit(status);
    }
    return true;
}

bool ChildProcess::running()
{
    // Also keeps -1 from wait4, where it would mean any child of the test.
    if (pid <= 0)
        return false;
    int status = 0;
    rusage usage = {};
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == 0)
        return true;
    if (done == pid) {
        exited = WIFEXITED(status);
        // An exit with 3 gives exited true and status 3; an end by SIGKILL gives false and -1.
        exitStatus = exited ? WEXITSTATUS(status) : -1;
        peakKilobytes = usage.ru_maxrss;
    }
    // Once reaped, the number may go to a new process, so it is forgotten. A wait4 error ends here
    // too, leaving exited false and exitStatus -1.
    pid = -1;
    return false;
}

bool ChildProcess::waitForExit(double seconds)
{
    return waitUntil([this] { return !running(); }, seconds);
}

void ChildProcess::signal(int signalNumber)
{
    // An ended child keeps its number until it is reaped, and running does the reaping, so the
    // signal cannot reach a stranger.
    if (running())
        kill(pid, signalNumber);
}

void ChildProcess::stop(double graceSeconds)
{
    if (!running())
        return;
    kill(pid, SIGTERM);
    // With a grace of 0 this waits without limit, and SIGKILL is never reached.
    if (waitForExit(graceSeconds))
        return;
    kill(pid, SIGKILL);
    // SIGKILL does not reap: this wait collects the status and leaves no zombie.
    waitForExit(graceSeconds);
}

bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    const double deadline = monotonicSeconds() + seconds;
    for (;;) {
        // Tested before the clock, so even a tiny limit gets a look. With 0.005 seconds, the
        // condition is normally tried, slept on for 10 ms and tried again before the answer is
        // false.
        if (condition())
            return true;
        if (seconds > 0 && monotonicSeconds() > deadline)
            return false;
        usleep(10000);
    }
}

bool waitUntilSteady(const std::function<bool()>& condition, double seconds)
{
    return waitUntil(
        [&] {
            if (!condition())
                return false;
            // Only the two ends of the pause are looked at; when the second look fails, waitUntil
            // simply polls on until its deadline.
            usleep(kSteadyMicroseconds);
            return condition();
        },
        seconds);
}

std::string readProcessFile(const std::string& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    // Files of /proc report no useful size, so reading goes on until nothing more comes. An error
    // midway keeps what was read so far.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

std::vector<std::string> processStat(pid_t pid)
{
    const std::string text = readProcessFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may hold blanks and parentheses: the
    // fields start after the last closing one.
    std::vector<std::string> fields;
    // From "42 (a) b) S 1 42" the fields are "S", "1" and "42": index 0 is the state, index 1 the
    // parent.
    size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return fields;
    std::istringstream in(text.substr(nameEnd + 1));
    std::string field;
    while (in >> field)
        fields.push_back(field);
    return fields;
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return children;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        // Skips entries that are not wholly a number, such as "self" or "meminfo".
        if (end == entry->d_name || *end != '\0')
            continue;
        const std::vector<std::string> fields = processStat(static_cast<pid_t>(pid));
        if (fields.size() > 1 && atol(fields[1].c_str()) == parent)
            children.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}

std::vector<pid_t> processesWithEnvironment(const std::string& entry)
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (dirent* item = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(item->d_name, &end, 10);
        if (end == item->d_name || *end != '\0')
            continue;
        const std::string environment = readProcessFile("/proc/" + std::to_string(pid) + "/environ");
        size_t start = 0;
        while (start < environment.size()) {
            size_t stop = environment.find('\0', start);
            if (stop == std::string::npos)
                stop = environment.size();
            // The whole entry is compared, so "A=1" does not match "A=12". Entries are divided by
            // zero bytes, and the file shows the environment as it was at exec.
            if (environment.compare(start, stop - start, entry) == 0) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
            start = stop + 1;
        }
    }
    closedir(proc);
    return found;
}

std::vector<ListeningSocket> listeningSockets(const std::string& prefix)
{
    // Num RefCount Protocol Flags Type St Inode Path; a listener's flags
    // hold __SO_ACCEPTCON.
    constexpr unsigned long kAcceptsConnections = 0x10000;
    std::vector<ListeningSocket> sockets;
    std::map<std::string, size_t> byInode;
    const std::vector<std::string> lines = splitLines(readProcessFile("/proc/net/unix"));
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string number, references, protocol, flags, type, state, inode, name;
        // An unnamed socket has no eighth column, so the last read fails and it is left out.
        if (!(fields >> number >> references >> protocol >> flags >> type >> state >> inode >> name))
            continue;
        if ((strtoul(flags.c_str(), nullptr, 16) & kAcceptsConnections) == 0 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The key is spelled as the links in /proc/<pid>/fd are, such as "socket:[12345]"; the
        // value is the index the next push_back fills.
        byInode["socket:[" + inode + "]"] = sockets.size();
        sockets.push_back({name, {}});
    }
    if (sockets.empty())
        return sockets;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return sockets;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name + "/fd";
        DIR* descriptors = opendir(folder.c_str());
        // The process has ended or its descriptors may not be read; it is then missing from the
        // holders.
        if (descriptors == nullptr)
            continue;
        while (dirent* descriptor = readdir(descriptors)) {
            char target[64];
            // readlink adds no closing zero, so the length is used. It fails for "." and "..",
            // which are no links.
            ssize_t length = readlink((folder + "/" + descriptor->d_name).c_str(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            auto found = byInode.find(std::string(target, static_cast<size_t>(length)));
            if (found == byInode.end())
                continue;
            std::vector<pid_t>& holders = sockets[found->second].holders;
            // A process may hold the same socket on several descriptors but is listed once.
            if (std::find(holders.begin(), holders.end(), pid) == holders.end())
                holders.push_back(static_cast<pid_t>(pid));
        }
        closedir(descriptors);
    }
    closedir(proc);
    return sockets;
}

bool processGone(pid_t pid)
{
    // Signal 0 delivers nothing and only checks. A zombie still passes it, hence the look at the
    // state.
    if (kill(pid, 0) != 0)
        return true;
    const std::vector<std::string> fields = processStat(pid);
    return fields.empty() || fields[0] == "Z";
}

bool waitUntilGone(pid_t pid, double seconds)
{
    return waitUntil([pid] { return processGone(pid); }, seconds);
}

long processStatusKiB(pid_t pid, const std::string& field)
{
    for (const std::string& line :
         splitLines(readProcessFile("/proc/" + std::to_string(pid) + "/status"))) {
        // For "VmRSS:   1234 kB" stol skips the blanks and stops before the unit, giving 1234.
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

int openDescriptorCount(pid_t pid)
{
    int count = 0;
    DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (folder == nullptr)
        return -1;
    while (dirent* entry = readdir(folder))
        count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(folder);
    return count;
}

double processorSeconds(pid_t pid)
{
    // utime and stime are fields 14 and 15; the list starts at field 3.
    const std::vector<std::string> fields = processStat(pid);
    // Field 15 is at index 15 - 3 = 12, so 13 entries are needed. At 100 ticks a second, 250 ticks
    // give 2.5.
    if (fields.size() < 13)
        return -1;
    const long ticks = atol(fields[11].c_str()) + atol(fields[12].c_str());
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
