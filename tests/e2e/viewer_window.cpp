#include "tests/e2e/viewer_window.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "tests/e2e/picture_files.h"
#include "tests/support/test_support.h"

namespace {
constexpr double kWindowSeconds = 60;
constexpr double kToolSeconds = 30;
const char kRenderPrefix[] = "Piping: ";
constexpr useconds_t kSteadyMicroseconds = 50000;
} // namespace

bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    const double deadline = monotonicSeconds() + seconds;
    for (;;) {
        if (condition())
            return true;
        if (monotonicSeconds() > deadline)
            return false;
        usleep(10000);
    }
}

bool waitUntilSteady(const std::function<bool()>& condition, double seconds)
{
    return waitUntil(
        [&] {
            if (!condition())
                return false;
            usleep(kSteadyMicroseconds);
            return condition();
        },
        seconds);
}

bool isPositionFile(const std::string& content)
{
    std::vector<std::string> lines = splitLines(content);
    if (lines.size() != 4 || content.empty() || content.back() != '\n')
        return false;
    for (const std::string& line : lines) {
        size_t start = !line.empty() && line[0] == '-' ? 1 : 0;
        if (line.size() == start)
            return false;
        for (size_t i = start; i < line.size(); ++i) {
            if (!isdigit(static_cast<unsigned char>(line[i])))
                return false;
        }
        if (line[start] == '0' && line.size() > start + 1)
            return false;
    }
    return true;
}

std::string positionText(int page, int subsample, int x, int y)
{
    return std::to_string(page) + "\n" + std::to_string(subsample) + "\n" + std::to_string(x) +
           "\n" + std::to_string(y) + "\n";
}

std::string oneLine(std::string text)
{
    for (char& c : text)
        c = c == '\n' ? ' ' : c;
    return text;
}

ViewerWindow::ViewerWindow(const XServer& server, const std::string& workingDirectory,
                           const std::string& document,
                           const std::map<std::string, std::string>& environment)
    : server(server), directory(workingDirectory), document(document), environment(environment)
{
    for (const auto& [name, value] : server.clientEnvironment())
        this->environment[name] = value;
}

bool ViewerWindow::start()
{
    if (!process.start({stageDir() + "/djvu320", document}, directory, environment,
                       directory + "/viewer-output.txt")) {
        error = "the viewer could not be started";
        return false;
    }
    // The window exists from the video mode on, with its title.
    bool found = waitUntil(
        [this] {
            if (!process.running())
                return true;
            ProcessResult result = runTool({"xdotool", "search", "--name", "^djvu320$"}, directory,
                                           server.clientEnvironment(), kToolSeconds);
            for (const std::string& line : splitLines(result.output)) {
                if (!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) {
                    window = std::stoul(line);
                    return true;
                }
            }
            return false;
        },
        kWindowSeconds);
    if (!found || window == 0) {
        error = found ? "the viewer ended before its window appeared; its log:\n" +
                            readFile(directory + "/log.txt")
                      : "no viewer window appeared";
        return false;
    }
    return true;
}

bool ViewerWindow::press(const std::vector<std::string>& keys)
{
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "5"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    ProcessResult result = runTool(argv, directory, server.clientEnvironment(), kToolSeconds);
    return result.exited && result.exitStatus == 0;
}

bool ViewerWindow::hold(const std::string& key, double seconds)
{
    ProcessResult down =
        runTool({"xdotool", "keydown", key}, directory, server.clientEnvironment(), kToolSeconds);
    // The holding is the user's action; what follows waits on the viewer.
    usleep(static_cast<useconds_t>(seconds * 1e6));
    ProcessResult up =
        runTool({"xdotool", "keyup", key}, directory, server.clientEnvironment(), kToolSeconds);
    return down.exited && down.exitStatus == 0 && up.exited && up.exitStatus == 0;
}

ScreenPicture ViewerWindow::screenshot()
{
    // Alternate names, so a half-written dump is never read back.
    const std::string path = directory + "/screen" + std::to_string(screenshots++ % 2) + ".xwd";
    ProcessResult result = runTool({"xwd", "-silent", "-id", std::to_string(window), "-out", path},
                                   directory, server.clientEnvironment(), kToolSeconds);
    if (!result.exited || result.exitStatus != 0)
        throw std::runtime_error("xwd failed: " + result.output);
    return readXwd(path);
}

bool ViewerWindow::close()
{
    return askWindowToClose(server.display, window);
}

std::vector<std::string> ViewerWindow::log() const
{
    return splitLines(readFile(directory + "/log.txt"));
}

std::string ViewerWindow::output() const
{
    return readFile(directory + "/viewer-output.txt");
}

int ViewerWindow::renderCount() const
{
    int count = 0;
    for (const std::string& line : log())
        count += line.rfind(kRenderPrefix, 0) == 0 ? 1 : 0;
    return count;
}

std::string ViewerWindow::lastRenderCommand() const
{
    std::string last;
    for (const std::string& line : log()) {
        if (line.rfind(kRenderPrefix, 0) == 0)
            last = line.substr(sizeof kRenderPrefix - 1);
    }
    return last;
}

std::string ViewerWindow::savedPosition() const
{
    return readFile(document + ".save");
}

bool ViewerWindow::idle()
{
    return process.running() && childrenOf(process.pid).empty();
}
