#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// Helpers shared by the tests: scratch directories, files, child processes.

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Names of the entries, sorted and joined by single spaces.
    std::string listing() const;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content, int mode = 0644);
bool fileExists(const std::string& path);
std::vector<std::string> splitLines(const std::string& text);
// The last of `lines`, or "(no lines)" so that a comparison fails plainly.
std::string lastLine(const std::vector<std::string>& lines);

struct ProcessResult {
    bool exited = false; // ended by exit, not by a signal or the time-out
    int exitStatus = -1; // -1 when it did not end by exit
    bool timedOut = false;
    std::string output; // standard output, and standard error unless kept apart
    std::string errors; // standard error, when kept apart
    double seconds = 0;      // from just before the start until the child was reaped
    // The child's peak resident memory; it counts what the child held of
    // this process between the fork and its exec as well.
    long peakKilobytes = 0;
};

// How runProgram runs a child. Its standard input is always empty.
struct ProcessOptions {
    // Added to (or replacing in) the current environment.
    std::map<std::string, std::string> environment;
    // Standard error into `errors`, apart from standard output: a renderer's
    // output is binary and its complaints must be exactly one line.
    bool separateErrors = false;
    // Keep reading after the exit until every writer, the child's own
    // children too, has closed the streams.
    bool readToEnd = false;
    // Once it holds, the child gets SIGTERM, which SDL turns into a quit event.
    std::function<bool()> stopWhen;
    // After this the child gets SIGTERM too, counted as a time-out, and
    // SIGKILL two seconds later; 0 waits for ever.
    double seconds = 20;
    // See runningAsRoot.
    bool unprivileged = false;
};

// Runs `argv` (argv[0] is a path, not looked up) in `directory`.
ProcessResult runProgram(const std::vector<std::string>& argv, const std::string& directory,
                         const ProcessOptions& options);

// runProgram with standard output and error together.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& directory,
                         const std::map<std::string, std::string>& environment = {},
                         std::function<bool()> stopWhen = nullptr, double seconds = 20,
                         bool unprivileged = false);

// runProgram with standard output and error apart, read to their end, and no
// time-out; `environment` entries are "NAME=value".
ProcessResult runChild(const std::vector<std::string>& argv, const std::string& directory,
                       const std::vector<std::string>& environment = {});
// The same for `command` through /bin/sh -c.
ProcessResult runShell(const std::string& command, const std::string& directory);

// This process's environment as "NAME=value" entries, with `extra` added
// or replacing entries of the same name.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra);

// Seconds on a monotonic clock.
double monotonicSeconds();

// The full path of `name` found in PATH, or an empty string.
std::string programPath(const std::string& name);

// Runs a command-line tool to its end (see runProcess); a tool missing from
// PATH gives a result that did not exit, with the reason as its output.
ProcessResult runTool(const std::vector<std::string>& argv, const std::string& directory = ".",
                      const std::map<std::string, std::string>& environment = {},
                      double seconds = 60);

// Rights are what read-only tests are about, and root has them all: with
// `unprivileged`, a child of root runs without the capabilities that let
// root ignore mode bits (it stays root, so it still reaches the build tree
// however that is protected).
bool runningAsRoot();
void openToEveryone(const std::string& path);

// Whether the log in `directory` has a line starting with `prefix`.
bool logHasLineStarting(const std::string& directory, const std::string& prefix);

// The staged viewer's folder, the one `make` builds.
std::string stageDir();
// Where the stand-in menu program writes what it was started with.
std::string menuRecordPath(const ScratchDir& dir);
// What the stand-in menu records when started as every way out starts the
// menu: from its own folder, by its full path, with no argument.
std::string standInMenuRecord();

// A scratch working directory laid out like the stage: the two pictures and
// a .tools folder, with the real tools unless `realTools` is false.
void layOutStage(const ScratchDir& dir, bool realTools = true);
// The same from another stage folder, such as the device test stage.
void layOutStageFrom(const std::string& stage, const ScratchDir& dir, bool realTools = true);

// A shell script as .tools/<name> in `dir`.
void writeTool(const ScratchDir& dir, const std::string& name, const std::string& script);

// A structure dump of a bundled document with pages of these sizes
// (width, height), as the structure tool writes it.
std::string dumpText(const std::vector<std::pair<int, int>>& sizes);
