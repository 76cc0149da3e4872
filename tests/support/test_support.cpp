/*
 * Gives tests scratch directories, small file helpers, child processes and a working copy of the
 * staged viewer. runProcess and runChild only fill in a ProcessOptions, and runTool and runShell
 * build on those two, so every run ends up in runProgram's one loop. That loop takes turns, in a
 * single thread, at reading the child's pipes, noticing its end and applying the stop condition
 * and the time limit. The stage helpers fill a ScratchDir, whose destructor clears away what a
 * test left in it.
 */
#include "tests/support/test_support.h"

#include "tests/support/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::string pattern = (std::filesystem::temp_directory_path() / "djvu320-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = buffer.data();
    // mkdtemp creates the directory with mode 0700; this lets other users enter and list it too.
    chmod(path.c_str(), 0755);
}

ScratchDir::~ScratchDir()
{
    // The error_code overloads keep a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    // Tests may leave read-only folders behind; open them up before removing.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
        // The iterator hands out a folder before it descends into it, so the mode is changed in
        // time for the next step to read that folder.
        if (entry.is_directory(ignored))
            chmod(entry.path().c_str(), 0755);
    }
    // The iteration does not yield the scratch directory itself, and removing its entries needs
    // write permission on it.
    chmod(path.c_str(), 0755);
    std::filesystem::remove_all(path, ignored);
}

std::string ScratchDir::listing() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting makes the result comparable to a fixed
    // string.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    // logHasLineStarting relies on this to answer false when there is no log yet.
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content, int mode)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    // Set after writing, so a read-only mode does not get in the way of the content, and by chmod,
    // so neither the umask nor the mode of an existing file matters.
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

bool fileExists(const std::string& path)
{
    struct stat status;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    // A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives
    // "a", "" and "b".
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string lastLine(const std::vector<std::string>& lines)
{
    return lines.empty() ? "(no lines)" : lines.back();
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        // Split at the first '=' only, since a value may contain more of them. The map then leaves
        // one entry per name, in name order.
        const char* equals = strchr(*e, '=');
        if (equals != nullptr)
            all[std::string(*e, static_cast<size_t>(equals - *e))] = equals + 1;
    }
    for (const auto& [name, value] : extra)
        all[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : all)
        entries.push_back(name + "=" + value);
    return entries;
}

namespace {

// Moves what `stream` holds now into `sink`; false once it is at its end.
bool drain(int stream, std::string& sink)
{
    // Needs a non-blocking stream: EAGAIN means empty for now but still open, while an interrupted
    // read is tried again. Any other error counts as the end, so the caller closes the stream.
    char buffer[65536];
    for (;;) {
        ssize_t n = read(stream, buffer, sizeof buffer);
        if (n > 0)
            sink.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            return false;
        else if (errno != EINTR)
            return errno == EAGAIN;
    }
}

} // namespace

double monotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string programPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry in PATH stands for the current directory.
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

ProcessResult runTool(const std::vector<std::string>& argv, const std::string& directory,
                      const std::map<std::string, std::string>& environment, double seconds)
{
    std::vector<std::string> resolved = argv;
    resolved[0] = programPath(argv[0]);
    if (resolved[0].empty())
        return ProcessResult{false, -1, false, argv[0] + " was not found in PATH", ""};
    return runProcess(resolved, directory, environment, nullptr, seconds);
}

ProcessResult runProgram(const std::vector<std::string>& argv, const std::string& directory,
                         const ProcessOptions& options)
{
    // Close-on-exec keeps these descriptors out of programs started later; a stray copy of a write
    // end would hold back the end of the stream. `errors` stays at -1 when both streams share one
    // pipe, and the code below skips negative descriptors.
    int output[2];
    int errors[2] = {-1, -1};
    if (pipe2(output, O_CLOEXEC) != 0 || (options.separateErrors && pipe2(errors, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe failed");
    double started = monotonicSeconds();
    ChildProcess child;
    if (!child.spawn(argv, directory, options.environment, output[1],
                     options.separateErrors ? errors[1] : output[1], -1, options.unprivileged))
        throw std::runtime_error("fork failed");
    // The parent must give up its own write ends, or the reads would never see the end of the
    // stream and a readToEnd run would not finish.
    close(output[1]);
    if (options.separateErrors)
        close(errors[1]);
    // Wakes the waits below as soon as the child ends, where the kernel has
    // process descriptors; elsewhere they wake every 2 ms.
#ifdef SYS_pidfd_open
    int ended = static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0));
#else
    int ended = -1;
#endif
    int streams[2] = {output[0], errors[0]};
    for (int stream : streams) {
        if (stream >= 0)
            fcntl(stream, F_SETFL, O_NONBLOCK);
    }

    ProcessResult result{false, -1, false, "", ""};
    std::string* sinks[2] = {&result.output, &result.errors};
    // Reads both streams, closes those that have ended and marks them -1. Returns whether at least
    // one is still open.
    auto readStreams = [&]() {
        bool open = false;
        for (int i = 0; i < 2; ++i) {
            if (streams[i] < 0)
                continue;
            if (drain(streams[i], *sinks[i])) {
                open = true;
            } else {
                close(streams[i]);
                streams[i] = -1;
            }
        }
        return open;
    };
    double deadline = monotonicSeconds() + options.seconds;
    bool terminated = false;
    bool asked = false;
    bool reaped = false;
    for (;;) {
        // Reading on every pass also keeps a talkative child from blocking on a full pipe.
        bool open = readStreams();
        if (!reaped && !child.running()) {
            reaped = true;
            result.seconds = monotonicSeconds() - started;
            result.peakKilobytes = child.peakKilobytes;
        }
        // Without readToEnd the child's end is enough, even if a process it left behind still
        // holds the pipe open.
        if (reaped && (!options.readToEnd || !open))
            break;
        if (!reaped && !asked && options.stopWhen && options.stopWhen()) {
            // Let the picture reach the display before asking the viewer to quit.
            usleep(100000);
            child.signal(SIGTERM);
            asked = true;
        }
        if (!reaped && options.seconds > 0 && monotonicSeconds() > deadline) {
            if (!terminated) {
                result.timedOut = true;
                child.signal(SIGTERM);
                terminated = true;
                // With the default limit of 20 seconds, SIGTERM goes out at about 20 and this
                // moves the deadline to about 22. From then on each pass sends SIGKILL until the
                // child is reaped.
                deadline = monotonicSeconds() + 2;
            } else {
                child.signal(SIGKILL);
            }
        }
        // poll ignores negative descriptors. The process descriptor is dropped once the child is
        // reaped, because it would stay readable and make every poll return at once. The 2 ms
        // limit keeps stopWhen and the deadline checked while the child is silent.
        pollfd waiting[3] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}, {reaped ? -1 : ended, POLLIN, 0}};
        if (open || (ended >= 0 && !reaped))
            poll(waiting, 3, 2);
        else
            usleep(2000);
    }
    if (ended >= 0)
        close(ended);
    // Picks up what the child wrote between the last read and its end.
    readStreams();
    for (int stream : streams) {
        if (stream >= 0)
            close(stream);
    }
    // A child that exits in good order after the time-out's SIGTERM still does not count as
    // exited; one stopped through stopWhen does.
    result.exited = child.exited && !result.timedOut;
    result.exitStatus = child.exitStatus;
    return result;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& directory,
                         const std::map<std::string, std::string>& environment,
                         std::function<bool()> stopWhen, double seconds, bool unprivileged)
{
    ProcessOptions options;
    options.environment = environment;
    options.stopWhen = std::move(stopWhen);
    options.seconds = seconds;
    options.unprivileged = unprivileged;
    return runProgram(argv, directory, options);
}

ProcessResult runChild(const std::vector<std::string>& argv, const std::string& directory,
                       const std::vector<std::string>& environment)
{
    ProcessOptions options;
    for (const std::string& entry : environment) {
        // "A=b=c" sets A to "b=c"; an entry without '=' becomes a name with an empty value.
        size_t equals = entry.find('=');
        options.environment[entry.substr(0, equals)] = equals == std::string::npos ? "" : entry.substr(equals + 1);
    }
    options.separateErrors = true;
    options.readToEnd = true;
    options.seconds = 0;
    return runProgram(argv, directory, options);
}

ProcessResult runShell(const std::string& command, const std::string& directory)
{
    return runChild({"/bin/sh", "-c", command}, directory);
}

bool logHasLineStarting(const std::string& directory, const std::string& prefix)
{
    for (const std::string& line : splitLines(readFile(directory + "/log.txt"))) {
        // Searching backwards from position 0 can match only at the start of the line.
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

void openToEveryone(const std::string& path)
{
    chmod(path.c_str(), 0777);
}

std::string stageDir()
{
    return DJVU320_STAGE_DIR;
}

std::string menuRecordPath(const ScratchDir& dir)
{
    return dir / "menu-record.txt";
}

std::string standInMenuRecord()
{
    const std::string menu = MENU_STANDIN;
    // Must match what menu_standin.cpp writes, line for line. For a menu at /b/menu the lines are
    // cwd=/b, argc=1 and argv[0]=/b/menu.
    return "cwd=" + menu.substr(0, menu.rfind('/')) + "\nargc=1\nargv[0]=" + menu + "\n";
}

void layOutStage(const ScratchDir& dir, bool realTools)
{
    layOutStageFrom(stageDir(), dir, realTools);
}

void layOutStageFrom(const std::string& stage, const ScratchDir& dir, bool realTools)
{
    namespace fs = std::filesystem;
    // Lets a directory be laid out again, where copy_file would otherwise throw on an existing
    // file. It also means that the real tools replace scripts of the same name, so call writeTool
    // after this.
    const auto replace = fs::copy_options::overwrite_existing;
    fs::copy_file(stage + "/splash.bmp", dir / "splash.bmp", replace);
    fs::copy_file(stage + "/digits.bmp", dir / "digits.bmp", replace);
    // A desktop build's window icon; the device's stage has none.
    if (fs::exists(stage + "/icon.bmp"))
        fs::copy_file(stage + "/icon.bmp", dir / "icon.bmp", replace);
    fs::create_directories(dir / ".tools");
    if (realTools)
        fs::copy(stage + "/.tools", dir / ".tools", fs::copy_options::recursive | replace);
}

void writeTool(const ScratchDir& dir, const std::string& name, const std::string& script)
{
    std::filesystem::create_directories(dir / ".tools");
    writeFile(dir / (".tools/" + name), script, 0755);
}

std::string dumpText(const std::vector<std::pair<int, int>>& sizes)
{
    std::ostringstream out;
    out << "  FORM:DJVM [1000] \n";
    out << "    DIRM [50]         Document directory (bundled, " << sizes.size() << " files "
        << sizes.size() << " pages)\n";
    // Only the page count and sizes vary; the chunk lengths are fixed text. A single size of 2550
    // by 3300 gives "1 files 1 pages" above, then page p1.djvu titled P1 with "DjVu 2550x3300".
    for (size_t i = 0; i < sizes.size(); ++i) {
        out << "    FORM:DJVU [100] {p" << i + 1 << ".djvu} [P" << i + 1 << "]\n";
        out << "      INFO [10]         DjVu " << sizes[i].first << "x" << sizes[i].second
            << ", v24, 300 dpi, gamma=2.2\n";
    }
    return out.str();
}
