#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

// An X server of the test's own (Xvfb) on a free display number, 320 x 240
// at 16 bits unless `screen` says otherwise: the viewer's window fills the
// screen and the server keeps its 565 pixels as they are, so screenshots can
// be compared exactly.
struct XServer {
    std::string screen = "320x240x16"; // Xvfb's -screen, set before start
    std::string display;               // ":N", once started
    std::string error;                 // why it could not start

    // False, with `error` set, when Xvfb is missing or does not come up.
    // `folder` receives the server's own output.
    bool start(const std::string& folder);
    // The environment entries that send a client to this server.
    std::map<std::string, std::string> clientEnvironment() const;
    // Starts openbox on the server, as a desktop has a window manager, and
    // waits until it manages windows. False, with `error` set, when it is
    // missing or does not come up.
    bool startWindowManager(const std::string& folder);

private:
    ChildProcess server;
    ChildProcess windowManager; // stopped before the server
};

// Whether the server repeats held keys, which a test of holding a key needs.
bool keysRepeat(const std::string& display);

// The window's UTF-8 name (_NET_WM_NAME), empty when it has none.
std::string windowTitle(const std::string& display, unsigned long window);

// The window's Latin-1 name (WM_NAME), empty when it has none.
std::string windowLatin1Name(const std::string& display, unsigned long window);

// The window's _NET_WM_ICON: its width, height and ARGB pixels; empty for none.
std::vector<unsigned long> windowIcon(const std::string& display, unsigned long window);

// The window's own area on the screen (inside any frame) and the smallest
// size its WM_NORMAL_HINTS allow (0 x 0 for none); false when it cannot be read.
struct WindowArea {
    int x = 0, y = 0, width = 0, height = 0;
    int minimumWidth = 0, minimumHeight = 0;
};
bool windowArea(const std::string& display, unsigned long window, WindowArea& area);

// Asks `window` to close the way a window manager does (a WM_DELETE_WINDOW
// message). False when the display cannot be opened.
bool askWindowToClose(const std::string& display, unsigned long window);
