#pragma once

#include <string>

// What a child process left: its exit status (-1 when it could not be run or
// did not exit normally) and everything it wrote on stdout and stderr.
struct CommandResult {
    int status;
    std::string output;
};

// Runs one shell command line, with stderr joined to stdout.
CommandResult runCommand(const std::string& commandLine);

// The text as one shell word that the shell takes literally.
std::string quoteForShell(const std::string& text);
