#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/e2e/screen_picture.h"
#include "tests/e2e/x_server.h"

// The staged viewer started on a document from a scratch working directory,
// in a window of the test's own X server, driven with xdotool through the
// host key map and photographed with xwd.
struct ViewerWindow {
    // `environment` is added to what sends the viewer to `server`.
    ViewerWindow(const XServer& server, const std::string& workingDirectory,
                 const std::string& document,
                 const std::map<std::string, std::string>& environment = {});

    // Starts the viewer and waits for its window. False, with the reason in
    // `error`, when it does not appear.
    bool start();
    // Key presses (X key names such as "Down", "plus", "Escape"), one after
    // the other. False when xdotool fails.
    bool press(const std::vector<std::string>& keys);
    // Holds `key` down for `seconds`, long enough for the server to repeat it.
    bool hold(const std::string& key, double seconds);
    // The window as it is on the screen now; throws when xwd fails.
    ScreenPicture screenshot();
    // Asks the window to close as a window manager would.
    bool close();

    std::vector<std::string> log() const;
    // What the viewer wrote to its standard output and error, such as a
    // sanitizer's report.
    std::string output() const;
    int renderCount() const; // the "Piping: " lines of the log
    std::string lastRenderCommand() const;
    std::string savedPosition() const; // the ".save" file's content
    // Running and no renderer (or any other child) alive.
    bool idle();

    ChildProcess process;
    unsigned long window = 0;
    std::string error;

private:
    const XServer& server;
    std::string directory;
    std::string document;
    std::map<std::string, std::string> environment;
    int screenshots = 0;
};

// Polls `condition` until it holds or `seconds` have passed; true when it held.
bool waitUntil(const std::function<bool()>& condition, double seconds);
// The same, but `condition` must still hold a moment later: the viewer logs
// a render a moment before it starts the renderer, and a look that falls in
// between must not count as the end of the render.
bool waitUntilSteady(const std::function<bool()>& condition, double seconds);

// Whether `content` is a reading-position file: exactly four lines, each a
// plain decimal number.
bool isPositionFile(const std::string& content);
// The reading-position file's content for these values.
std::string positionText(int page, int subsample, int x, int y);

// `text` with its line breaks turned into blanks, for a one-line message.
std::string oneLine(std::string text);
