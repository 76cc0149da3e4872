#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/running_reader.h"
#include "tests/support/screen_picture.h"
#include "tests/e2e/x_server.h"

// The staged viewer's window in the test's own X server, driven with
// xdotool through the host key map and photographed with xwd.
struct ViewerWindow {
    // `environment` is added to what sends `viewer` to `server`.
    ViewerWindow(const XServer& server, RunningReader& viewer,
                 const std::map<std::string, std::string>& environment = {});

    // Starts the staged viewer and waits for its window. False, with the
    // reason in `error`, when it does not appear.
    bool start();
    // Key presses (X key names such as "Down", "plus", "Escape"), one after
    // the other. False when xdotool fails.
    bool press(const std::vector<std::string>& keys);
    // Holds `key` down for `seconds`, long enough for the server to repeat it.
    bool hold(const std::string& key, double seconds);
    // Puts the pointer over the window: without a window manager the keys
    // go where the pointer is, which on a screen larger than the window may
    // be beside it. False when xdotool fails.
    bool point();
    // Turns the mouse wheel (X buttons 4 up, 5 down) with the pointer over
    // the window. False when xdotool fails.
    bool turnWheel(int button);
    // The same with `modifier` ("ctrl") held down.
    bool turnWheelWith(const std::string& modifier, int button);
    // Resizes the window as a window manager would (or asks the window
    // manager to, when there is one).
    bool resize(int width, int height);
    // Moves it so, the same way.
    bool move(int x, int y);
    // The window as it is on the screen now; throws when xwd fails.
    ScreenPicture screenshot();
    // The whole screen, for a window in full screen.
    ScreenPicture screenshotOfScreen();
    // Asks the window to close as a window manager would.
    bool close();

    unsigned long window = 0;
    std::string error;

private:
    ScreenPicture photograph(const std::vector<std::string>& what);

    const XServer& server;
    RunningReader& viewer;
    std::map<std::string, std::string> environment;
    int screenshots = 0;
};
