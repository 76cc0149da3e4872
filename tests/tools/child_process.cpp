/*
 * Runs a program to its end and collects its two output streams through separate pipes. The parent
 * polls both together and reaps the child only after both have closed, since a child blocked on a
 * full pipe could never exit.
 */
#include "tests/tools/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

ChildResult runChild(const std::vector<std::string>& argv, const std::string& folder,
                     const std::vector<std::string>& environment)
{
    int outPipe[2], errPipe[2];
    // Exec closes these descriptors in the child, while the copies dup2 makes stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        // putenv keeps the pointer rather than a copy; the strings last until exec replaces the
        // process.
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> arguments;
        for (const std::string& argument : argv)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers
        // inherited from the parent.
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of that stream.
    close(outPipe[1]);
    close(errPipe[1]);

    ChildResult result;
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int openStreams = 2;
    while (openStreams > 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char buffer[65536];
            ssize_t count = read(streams[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                // poll ignores negative descriptors, so a finished stream drops out while the
                // other is still read.
                close(streams[i].fd);
                streams[i].fd = -1;
                --openStreams;
            }
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ChildResult runShell(const std::string& command, const std::string& folder)
{
    return runChild({"/bin/sh", "-c", command}, folder);
}
