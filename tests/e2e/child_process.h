#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/test_support.h"

// A program running beside the test, such as the X server or the viewer,
// with its standard output and error in a file. The destructor ends it if it
// still runs, so no path of a test leaves it behind.
struct ChildProcess {
    pid_t pid = -1;
    bool exited = false; // ended by exit, not by a signal
    int exitStatus = -1;

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `argv` (argv[0] looked up in PATH) in `directory`, with
    // `environment` added to the current one. `keptDescriptor`, when not -1,
    // stays open in the child. False when the fork fails.
    bool start(const std::vector<std::string>& argv, const std::string& directory,
               const std::map<std::string, std::string>& environment, const std::string& outputPath,
               int keptDescriptor = -1);
    // Reaps the child if it has ended; true while it runs.
    bool running();
    // Waits up to `seconds` for the end; true when it ended.
    bool waitForExit(double seconds);
    // SIGTERM, then SIGKILL when it has not ended after `graceSeconds`.
    void stop(double graceSeconds = 5);
};

// A file of /proc read whole with plain reads, "" when it cannot be: the
// process may end while it is looked at, and a stream would throw then.
std::string readProcessFile(const std::string& path);

// Every process whose parent is `pid`, zombies included.
std::vector<pid_t> childrenOf(pid_t pid);
