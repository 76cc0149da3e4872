#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/test_support.h"

// A process running beside the test: a program such as the X server or the
// viewer, or a copy of the test itself doing what must happen in a process
// of its own. The destructor ends it if it still runs, so no path of a test
// leaves it behind; it also ends when the test process dies.
struct ChildProcess {
    pid_t pid = -1;
    bool exited = false; // ended by exit, not by a signal
    int exitStatus = -1;
    long peakKilobytes = 0; // its peak resident memory, once reaped

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `argv` (argv[0] looked up in PATH) in `directory`, with
    // `environment` added to the current one and its standard output and
    // error in the file `outputPath`. `keptDescriptor`, when not -1, stays
    // open in the child. False when the fork fails.
    bool start(const std::vector<std::string>& argv, const std::string& directory,
               const std::map<std::string, std::string>& environment, const std::string& outputPath,
               int keptDescriptor = -1);
    // The same with argv[0] a path, not looked up, and its standard output
    // and error on the descriptors `output` and `errors` (-1: the test's
    // own). Its standard input is empty, and of the test's other descriptors
    // only `kept` reaches it. With `unprivileged`, see runningAsRoot.
    bool spawn(const std::vector<std::string>& argv, const std::string& directory,
               const std::map<std::string, std::string>& environment, int output, int errors,
               int kept = -1, bool unprivileged = false);
    // A copy of the test process that runs `body` and ends with the status
    // it returns (1 when it throws). False when the fork fails.
    bool startCopy(const std::function<int()>& body);

    // Reaps the child if it has ended; true while it runs.
    bool running();
    // Waits up to `seconds` for the end (0: for as long as it takes); true
    // when it ended.
    bool waitForExit(double seconds = 0);
    // Sends `signalNumber` while it runs.
    void signal(int signalNumber);
    // SIGTERM, then SIGKILL when it has not ended after `graceSeconds`.
    void stop(double graceSeconds = 5);
};

// Polls `condition` until it holds or `seconds` have passed (0: for as long
// as it takes); true when it held.
bool waitUntil(const std::function<bool()>& condition, double seconds);
// The same, but `condition` must still hold a moment later: the viewer logs
// a render a moment before it starts the renderer, and a look that falls in
// between must not count as the end of the render.
bool waitUntilSteady(const std::function<bool()>& condition, double seconds);

// A file of /proc read whole with plain reads, "" when it cannot be: the
// process may end while it is looked at, and a stream would throw then.
std::string readProcessFile(const std::string& path);

// The fields of /proc/<pid>/stat after the command name: the state first,
// then the parent and the rest as proc(5) numbers them from 3 on. Empty
// when there is no such process.
std::vector<std::string> processStat(pid_t pid);

// Every process whose parent is `pid`, zombies included.
std::vector<pid_t> childrenOf(pid_t pid);

// Every live process (zombies have no environment) whose environment holds
// `entry` ("NAME=value") exactly: all that a program started with it left
// running, whatever became of their parents.
std::vector<pid_t> processesWithEnvironment(const std::string& entry);

// Whether `pid` has ended: no such process, or a zombie not yet reaped (a
// process whose parent is the system's first one may stay a zombie a while).
bool processGone(pid_t pid);
// Waits up to `seconds` for processGone; true when it is.
bool waitUntilGone(pid_t pid, double seconds);

// A number of kB from /proc/<pid>/status, such as "VmRSS"; -1 when missing.
long processStatusKiB(pid_t pid, const std::string& field);

// How many descriptors `pid` has open; -1 when it cannot be seen.
int openDescriptorCount(pid_t pid);

// Processor seconds (user and system) `pid` has used so far; -1 when it
// cannot be seen.
double processorSeconds(pid_t pid);

// A listening Unix-domain socket as /proc/net/unix names it (a file's path,
// or "@" and an abstract name with each zero byte an "@"), and the
// processes that hold it open.
struct ListeningSocket {
    std::string name;
    std::vector<pid_t> holders;
};
// Every listening socket of the system whose name starts with `prefix`.
std::vector<ListeningSocket> listeningSockets(const std::string& prefix);
