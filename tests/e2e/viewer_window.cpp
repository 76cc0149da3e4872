/*
 * Drives the viewer from outside, through command-line X tools, and photographs what it shows.
 * Once start has stored the window's id, input, resizing, moving and pictures each run xdotool or
 * xwd in the viewer's directory with the server's client environment. A true result from an input
 * method means the tool exited with status 0: the input was sent, not that the viewer has acted on
 * it, so callers wait for the effect themselves. Methods that name the window need a successful
 * start first.
 */
#include "tests/e2e/viewer_window.h"

#include <cctype>
#include <stdexcept>
#include <unistd.h>

#include "tests/e2e/picture_files.h"
#include "tests/support/test_support.h"

namespace {
constexpr double kWindowSeconds = 60;
// The limit for one tool run, not for a whole wait.
constexpr double kToolSeconds = 30;
// A window between modes for a second at most, under load.
constexpr int kPhotographTries = 20;
// With 20 tries this allows about one second of pauses, plus the time the xwd runs take.
constexpr useconds_t kPhotographRetryMicroseconds = 50000;
} // namespace

ViewerWindow::ViewerWindow(const XServer& server, RunningReader& viewer,
                           const std::map<std::string, std::string>& environment)
    : server(server), viewer(viewer), environment(environment)
{
    // Written after the caller's entries, so the server's DISPLAY and video driver win when both
    // give the same name.
    for (const auto& [name, value] : server.clientEnvironment())
        this->environment[name] = value;
}

bool ViewerWindow::start()
{
    if (!viewer.start(stageDir() + "/djvu320", environment)) {
        error = "the viewer could not be started";
        return false;
    }
    // The window exists from the video mode on, with its title.
    bool found = waitUntil(
        [this] {
            // A viewer that has ended also stops the wait, with `window` still 0; the check below
            // tells the two outcomes apart.
            if (!viewer.process.running())
                return true;
            // The name is a regular expression: the title must end in " djvu320", with the space,
            // so a title of "djvu320" alone does not match.
            ProcessResult result =
                runTool({"xdotool", "search", "--name", " djvu320$"}, viewer.directory,
                        server.clientEnvironment(), kToolSeconds);
            for (const std::string& line : splitLines(result.output)) {
                // Ids are printed in decimal, one a line. Skipping other lines keeps std::stoul
                // from throwing on a message, and the first id wins.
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
                            readFile(viewer.directory + "/log.txt")
                      : "no viewer window appeared";
        return false;
    }
    return true;
}

bool ViewerWindow::press(const std::vector<std::string>& keys)
{
    // One run sends all the keys, which keeps their order, with 5 ms between keystrokes; the whole
    // list must fit in kToolSeconds.
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "5"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    ProcessResult result =
        runTool(argv, viewer.directory, server.clientEnvironment(), kToolSeconds);
    return result.exited && result.exitStatus == 0;
}

bool ViewerWindow::hold(const std::string& key, double seconds)
{
    ProcessResult down = runTool({"xdotool", "keydown", key}, viewer.directory,
                                 server.clientEnvironment(), kToolSeconds);
    // The holding is the user's action; what follows waits on the viewer.
    usleep(static_cast<useconds_t>(seconds * 1e6));
    // Sent even when the keydown failed, so that the key is not left held for later presses.
    ProcessResult up = runTool({"xdotool", "keyup", key}, viewer.directory,
                               server.clientEnvironment(), kToolSeconds);
    return down.exited && down.exitStatus == 0 && up.exited && up.exitStatus == 0;
}

bool ViewerWindow::point()
{
    // The position counts from the window's top left corner, so it holds wherever the window
    // stands on the screen.
    ProcessResult result = runTool({"xdotool", "mousemove", "--window", std::to_string(window), "10", "10"},
                                   viewer.directory, server.clientEnvironment(), kToolSeconds);
    return result.exited && result.exitStatus == 0;
}

bool ViewerWindow::turnWheel(int button)
{
    // Moving and clicking share one run, in this order, because X delivers a wheel click to the
    // window under the pointer.
    ProcessResult result =
        runTool({"xdotool", "mousemove", "--window", std::to_string(window), "10", "10", "click",
                 std::to_string(button)},
                viewer.directory, server.clientEnvironment(), kToolSeconds);
    return result.exited && result.exitStatus == 0;
}

bool ViewerWindow::turnWheelWith(const std::string& modifier, int button)
{
    // The modifier goes down before the click and up after it in the same run; left down, it would
    // change the meaning of later keys.
    ProcessResult result =
        runTool({"xdotool", "mousemove", "--window", std::to_string(window), "10", "10", "keydown", modifier,
                 "click", std::to_string(button), "keyup", modifier},
                viewer.directory, server.clientEnvironment(), kToolSeconds);
    return result.exited && result.exitStatus == 0;
}

bool ViewerWindow::resize(int width, int height)
{
    // Returns without waiting for the new size to take effect.
    ProcessResult result = runTool({"xdotool", "windowsize", std::to_string(window),
                                    std::to_string(width), std::to_string(height)},
                                   viewer.directory, server.clientEnvironment(), kToolSeconds);
    return result.exited && result.exitStatus == 0;
}

bool ViewerWindow::move(int x, int y)
{
    ProcessResult result = runTool({"xdotool", "windowmove", std::to_string(window), std::to_string(x),
                                    std::to_string(y)},
                                   viewer.directory, server.clientEnvironment(), kToolSeconds);
    return result.exited && result.exitStatus == 0;
}

ScreenPicture ViewerWindow::screenshot()
{
    return photograph({"-id", std::to_string(window)});
}

ScreenPicture ViewerWindow::screenshotOfScreen()
{
    return photograph({"-root"});
}

// Returns the first picture that xwd manages to take. The file names go 0, 1, 0, so a dump lasts
// on disk only until the second next call.
ScreenPicture ViewerWindow::photograph(const std::vector<std::string>& what)
{
    // Alternate names, so a half-written dump is never read back.
    const std::string path =
        viewer.directory + "/screen" + std::to_string(screenshots++ % 2) + ".xwd";
    std::vector<std::string> argv = {"xwd", "-silent"};
    argv.insert(argv.end(), what.begin(), what.end());
    argv.insert(argv.end(), {"-out", path});
    // Between two video modes the window may be unmapped for a moment, and
    // X refuses its picture: a failure is tried again a while.
    ProcessResult result;
    for (int tries = 0; tries < kPhotographTries; ++tries) {
        result = runTool(argv, viewer.directory, server.clientEnvironment(), kToolSeconds);
        if (result.exited && result.exitStatus == 0)
            return readXwd(path);
        usleep(kPhotographRetryMicroseconds);
    }
    // Carries the output of the last try only.
    throw std::runtime_error("xwd failed: " + result.output);
}

bool ViewerWindow::close()
{
    // True means the request was sent; the viewer may still be running.
    return askWindowToClose(server.display, window);
}
