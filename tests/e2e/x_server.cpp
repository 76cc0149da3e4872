/*
 * Runs a private Xvfb server, and openbox on request, and asks the server about windows through
 * Xlib. XServer::start must succeed first: it learns the display number through a pipe and stores
 * the name that the clients and the window manager are given. The free functions each open a
 * connection of their own and close it before returning, so they share no state and work from the
 * display name and window id alone. When the connection cannot be opened they return false or an
 * empty value, which looks the same as a plain negative answer.
 */
#include "tests/e2e/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {
// Bounds the start of the X server and, separately, that of the window manager.
constexpr double kStartSeconds = 30;
}

bool XServer::start(const std::string& folder)
{
    if (programPath("Xvfb").empty()) {
        error = "Xvfb is not installed (Debian package xvfb)";
        return false;
    }
    // The test reads from ready[0]; Xvfb writes its display number to ready[1], so the child needs
    // that descriptor open under the very number named in its arguments.
    int ready[2];
    if (pipe(ready) != 0) {
        error = "pipe failed";
        return false;
    }
    // -displayfd picks a free display and writes its number once the server
    // accepts clients; -noreset keeps it from resetting (and refusing
    // connections for a moment) whenever its last client leaves.
    const std::string outputPath = folder + "/xvfb-output.txt";
    bool forked = server.start({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                screen, "-nolisten", "tcp", "-noreset"},
                               folder, {}, outputPath, ready[1]);
    // While the test held its own copy of the write end, a server that died would never show as
    // end of file, and the loop below would run to its deadline.
    close(ready[1]);
    if (!forked) {
        close(ready[0]);
        error = "fork failed";
        return false;
    }
    std::string number;
    double deadline = monotonicSeconds() + kStartSeconds;
    bool complete = false;
    while (!complete && monotonicSeconds() < deadline) {
        // Waiting in slices of 200 ms lets the loop check its deadline even when nothing arrives.
        pollfd waiting = {ready[0], POLLIN, 0};
        int polled = poll(&waiting, 1, 200);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            continue;
        // Byte by byte up to the newline: "7\n" gives number "7" and later display ":7". Digits
        // without their newline do not count, since more could follow.
        char c;
        ssize_t n = read(ready[0], &c, 1);
        if (n <= 0)
            break; // the server ended without naming a display
        if (c == '\n')
            complete = !number.empty();
        else
            number += c;
    }
    close(ready[0]);
    // Reached by the deadline or by the pipe closing early; either way the server is stopped
    // before its output is read.
    if (!complete) {
        server.stop();
        error = "Xvfb did not start; its output:\n" + readFile(outputPath);
        return false;
    }
    display = ":" + number;
    return true;
}

std::map<std::string, std::string> XServer::clientEnvironment() const
{
    // SDL_VIDEODRIVER makes SDL use its X11 backend instead of choosing one from the surroundings.
    return {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}};
}

namespace {
// Whether a window manager frames a new window: a window of the test's own
// is mapped and must be reparented within `seconds`. A manager that has only
// just started may drop a window mapped in the meantime, which then waits
// for ever to be mapped.
bool managesWindows(const std::string& display, double seconds)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    const Window root = DefaultRootWindow(connection);
    const Window probe = XCreateSimpleWindow(connection, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(connection, probe);
    // Makes sure the server has handled the map request before the wait for a frame begins.
    XSync(connection, False);
    const bool framed = waitUntil(
        [&] {
            Window probeRoot = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(connection, probe, &probeRoot, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree(children);
            // The probe was created as a child of the root, so another parent means a manager has
            // put it in a frame.
            return parent != root;
        },
        seconds);
    XDestroyWindow(connection, probe);
    XCloseDisplay(connection);
    return framed;
}

// A text property of the window in the given type, empty when it has none.
std::string textProperty(const std::string& display, unsigned long window, const char* name, const char* kind)
{
    // Asking for one type keeps out a property stored as another: the server then returns no items
    // and the text stays empty. The length 1024 counts 32-bit units, so text is cut after 4096
    // bytes.
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return "";
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(connection, window, XInternAtom(connection, name, False), 0, 1024, False,
                           XInternAtom(connection, kind, False), &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    XCloseDisplay(connection);
    return text;
}
} // namespace

bool XServer::startWindowManager(const std::string& folder)
{
    if (programPath("openbox").empty()) {
        error = "openbox is not installed (Debian package openbox)";
        return false;
    }
    // Needs `display`, so the server must be started first. HOME is the test's folder, so what
    // openbox looks up under the home directory comes from there.
    if (!windowManager.start({"openbox"}, folder, {{"DISPLAY", display}, {"HOME", folder}},
                             folder + "/openbox-output.txt")) {
        error = "fork failed";
        return false;
    }
    // Each round maps a fresh probe and gives it one second, so a probe dropped by a manager still
    // starting costs one round only. An openbox that has ended also stops the wait, and the second
    // check turns that into a failure.
    if (!waitUntil([this] { return !windowManager.running() || managesWindows(display, 1); }, kStartSeconds) ||
        !windowManager.running()) {
        error = "openbox did not start; its output:\n" + readFile(folder + "/openbox-output.txt");
        return false;
    }
    return true;
}

bool keysRepeat(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    XKeyboardState keyboard;
    // Reads the server-wide setting, not that of a single key.
    XGetKeyboardControl(connection, &keyboard);
    XCloseDisplay(connection);
    return keyboard.global_auto_repeat == AutoRepeatModeOn;
}

std::string windowTitle(const std::string& display, unsigned long window)
{
    // The UTF-8 title that window managers prefer; windowLatin1Name reads the older property, and
    // a window may have either without the other.
    return textProperty(display, window, "_NET_WM_NAME", "UTF8_STRING");
}

std::string windowLatin1Name(const std::string& display, unsigned long window)
{
    return textProperty(display, window, "WM_NAME", "STRING");
}

// The raw items of the property: for each image its width, its height and then its pixels, so a
// single 16 by 16 icon gives 2 + 256 = 258 values.
std::vector<unsigned long> windowIcon(const std::string& display, unsigned long window)
{
    std::vector<unsigned long> icon;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return icon;
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(connection, window, XInternAtom(connection, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands 32-bit items over as longs, sign-extended.
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        // On a 64-bit system 0xFF000000 arrives as 0xFFFFFFFFFF000000; the mask brings back the
        // 32-bit value.
        for (unsigned long i = 0; i < count; ++i)
            icon.push_back(items[i] & 0xFFFFFFFFul);
    }
    // Outside the branch above, because data of another format is turned down there but must still
    // be freed.
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(connection);
    return icon;
}

bool windowArea(const std::string& display, unsigned long window, WindowArea& area)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    XWindowAttributes attributes;
    Window child;
    // Coordinates in the attributes are relative to the parent, which is the frame under a window
    // manager; translating the window's own 0, 0 gives its place on the root.
    bool read = XGetWindowAttributes(connection, window, &attributes) != 0 &&
                XTranslateCoordinates(connection, window, attributes.root, 0, 0, &area.x, &area.y, &child) != 0;
    area.width = attributes.width;
    area.height = attributes.height;
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    area.minimumWidth = area.minimumHeight = 0;
    // The flag tells whether the window set a minimum size at all; without it both minimums stay
    // 0.
    if (read && hints != nullptr && XGetWMNormalHints(connection, window, hints, &supplied) != 0 &&
        (hints->flags & PMinSize) != 0) {
        area.minimumWidth = hints->min_width;
        area.minimumHeight = hints->min_height;
    }
    if (hints != nullptr)
        XFree(hints);
    XCloseDisplay(connection);
    return read;
}

// Sends the message a window manager sends for its close button. The client decides what to do
// with it, so true does not mean that the window has gone.
bool askWindowToClose(const std::string& display, unsigned long window)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    XEvent message = {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] =
        static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window, whichever events it
    // has selected.
    XSendEvent(connection, window, False, NoEventMask, &message);
    XSync(connection, False);
    XCloseDisplay(connection);
    return true;
}
