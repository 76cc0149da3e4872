#pragma once

#include <string>
#include <vector>

// A child process whose standard output and error are kept apart, since the
// renderer's output is binary and its complaints must be exactly one line.
struct ChildResult {
    std::string output; // standard output, bytes as written
    std::string errors; // standard error
    int exitStatus = -1; // -1 when ended by a signal
};

// Runs `argv` (argv[0] is a path, not looked up) in `folder`, with standard
// input empty and `environment` ("NAME=value" each) added to the current
// one, and waits for it.
ChildResult runChild(const std::vector<std::string>& argv, const std::string& folder,
                     const std::vector<std::string>& environment = {});

// Runs `command` through /bin/sh -c in `folder`.
ChildResult runShell(const std::string& command, const std::string& folder);
