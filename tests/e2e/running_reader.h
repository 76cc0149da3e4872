#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// A build of the reader (the staged viewer, or the device test build)
// started on a document from a scratch working directory, and what it leaves
// there for a test to read: its log, its output, its reading position.
struct RunningReader {
    // Its standard output and error go to `outputName` in `workingDirectory`.
    RunningReader(const std::string& workingDirectory, const std::string& document,
                  const std::string& outputName);

    // Starts `program` on the document, with `environment` added to the
    // current one. False when the process cannot be started.
    bool start(const std::string& program, const std::map<std::string, std::string>& environment);

    std::vector<std::string> log() const;
    // What it wrote to its standard output and error, such as a sanitizer's report.
    std::string output() const;
    int renderCount() const; // the renderer runs it has logged
    std::string lastRenderCommand() const;
    std::string savedPosition() const; // the ".save" file's content
    // Running and no renderer (or any other child) alive.
    bool idle();

    ChildProcess process;
    std::string directory;
    std::string document;

private:
    std::string outputPath;
};

// Whether `content` is a reading-position file: exactly four lines, each a
// plain decimal number.
bool isPositionFile(const std::string& content);
// The reading-position file's content for these values.
std::string positionText(int page, int subsample, int x, int y);

// `text` with its line breaks turned into blanks, for a one-line message.
std::string oneLine(std::string text);
