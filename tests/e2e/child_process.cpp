#include "tests/e2e/child_process.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& directory,
                         const std::map<std::string, std::string>& environment,
                         const std::string& outputPath, int keptDescriptor)
{
    // Everything the child needs is made before the fork.
    std::vector<std::string> entries = environmentWith(environment);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    args[0] = programPath(argv[0]);
    if (args[0].empty())
        args[0] = argv[0]; // the exec fails and the child ends with 127
    std::vector<char*> argp;
    for (std::string& arg : args)
        argp.push_back(arg.data());
    argp.push_back(nullptr);

    exited = false;
    exitStatus = -1;
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Ended with the test even when the test dies without its destructors.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(125);
        int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output >= 0) {
            dup2(output, 1);
            dup2(output, 2);
            close(output);
        }
        int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) {
            dup2(nothing, 0);
            close(nothing);
        }
        // Only the standard three and the one asked for reach the program.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keptDescriptor)
                close(fd);
        }
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    return true;
}

bool ChildProcess::running()
{
    if (pid <= 0)
        return false;
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0)
        return true;
    if (done == pid) {
        exited = WIFEXITED(status);
        exitStatus = exited ? WEXITSTATUS(status) : -1;
    }
    pid = -1;
    return false;
}

bool ChildProcess::waitForExit(double seconds)
{
    double deadline = monotonicSeconds() + seconds;
    while (running()) {
        if (monotonicSeconds() > deadline)
            return false;
        usleep(5000);
    }
    return true;
}

void ChildProcess::stop(double graceSeconds)
{
    if (!running())
        return;
    kill(pid, SIGTERM);
    if (waitForExit(graceSeconds))
        return;
    kill(pid, SIGKILL);
    waitForExit(graceSeconds);
}

std::string readProcessFile(const std::string& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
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
        if (end == entry->d_name || *end != '\0')
            continue;
        const std::string text = readProcessFile(std::string("/proc/") + entry->d_name + "/stat");
        // The command name in parentheses may hold blanks; the fields after
        // its closing parenthesis are the state and the parent.
        size_t nameEnd = text.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream fields(text.substr(nameEnd + 1));
        std::string state;
        long ppid = -1;
        fields >> state >> ppid;
        if (ppid == parent)
            children.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}
