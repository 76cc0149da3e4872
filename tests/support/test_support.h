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
    bool exited;     // ended by exit, not by a signal or the time-out
    int exitStatus;
    bool timedOut;
    std::string output; // standard output and error together
};

// Runs `argv` in `directory` with `environment` added to (or replacing in)
// the current one. Once `stopWhen` holds, the child gets SIGTERM, which SDL
// turns into a quit event. After `seconds` it gets SIGTERM too, counted as a
// time-out, and SIGKILL two seconds later.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& directory,
                         const std::map<std::string, std::string>& environment = {},
                         std::function<bool()> stopWhen = nullptr, double seconds = 20,
                         bool unprivileged = false);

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
