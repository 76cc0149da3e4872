#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One run of a program as a child process, started without a shell, as a
// user would start it from a prompt. The clock runs from just before the
// spawn until the child has been reaped.
struct ChildRun {
    int64_t startNanoseconds = 0; // the monotonic clock just before the spawn
    double milliseconds = 0;
    long peakKilobytes = 0; // the child's peak resident memory
    bool succeeded = false; // exited with status 0
    std::string description; // how it ended, for messages
};

// Runs argv (argv[0] looked up in PATH when it has no slash) with standard
// output into `outputPath` and standard error into `errorPath`.
// `environment` entries ("NAME=value") are added to this process's own.
// A child still running after `timeoutSeconds` is killed and counts as not
// succeeded, as does a program that cannot be started.
ChildRun runChild(const std::vector<std::string>& argv, const std::string& outputPath = "/dev/null",
                  const std::string& errorPath = "/dev/null",
                  const std::vector<std::string>& environment = {},
                  double timeoutSeconds = 120);

// The monotonic clock in nanoseconds, the one the probe in the viewer uses.
int64_t monotonicNanoseconds();

// The command line as one line of text, for messages.
std::string commandText(const std::vector<std::string>& argv);
