/*
 * Starts a private Xvfb, learns its display number through a pipe and builds the environment that
 * leads clients to it. The display name is set only when start() succeeds, so that call comes
 * before clientEnvironment(). The free functions need just a display name: each opens a connection
 * of its own, asks or sends one thing and closes it again.
 */
#include "tests/e2e/x_server.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr double kStartSeconds = 30;
}

bool XServer::start(const std::string& folder)
{
    if (programPath("Xvfb").empty()) {
        error = "Xvfb is not installed (Debian package xvfb)";
        return false;
    }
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
    // This process must give up its copy of the write end. Otherwise the read below would not see
    // end of file when Xvfb dies, and the loop would last until its 30 second deadline.
    close(ready[1]);
    if (!forked) {
        close(ready[0]);
        error = "fork failed";
        return false;
    }
    std::string number;
    double deadline = monotonicSeconds() + kStartSeconds;
    bool complete = false;
    // poll returns after at most 200 ms, so the deadline is checked even when the server stays
    // silent. A timeout or an interrupted call just goes round again.
    while (!complete && monotonicSeconds() < deadline) {
        pollfd waiting = {ready[0], POLLIN, 0};
        int polled = poll(&waiting, 1, 200);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            continue;
        char c;
        ssize_t n = read(ready[0], &c, 1);
        if (n <= 0)
            break; // the server ended without naming a display
        // The digits arrive one at a time and the newline ends them: "99\n" gives the display
        // ":99". A newline before any digit does not count as an answer.
        if (c == '\n')
            complete = !number.empty();
        else
            number += c;
    }
    close(ready[0]);
    if (!complete) {
        // After a timeout the server may still be running, so it is stopped before its output is
        // read for the error.
        server.stop();
        error = "Xvfb did not start; its output:\n" + readFile(outputPath);
        return false;
    }
    display = ":" + number;
    return true;
}

std::map<std::string, std::string> XServer::clientEnvironment() const
{
    return {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}};
}

bool keysRepeat(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    XKeyboardState keyboard;
    XGetKeyboardControl(connection, &keyboard);
    XCloseDisplay(connection);
    return keyboard.global_auto_repeat == AutoRepeatModeOn;
}

std::string windowTitle(const std::string& display, unsigned long window)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return "";
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of title are read. For a window
    // without this property the call still succeeds but leaves data null, and the title stays
    // empty.
    if (XGetWindowProperty(connection, window, XInternAtom(connection, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(connection, "UTF8_STRING", False), &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    XCloseDisplay(connection);
    return title;
}

bool askWindowToClose(const std::string& display, unsigned long window)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    // Format 32 makes the receiver read the data as longs: the first is the protocol's atom, the
    // second the time stamp.
    XEvent message = {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] =
        static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events that client has selected.
    XSendEvent(connection, window, False, NoEventMask, &message);
    // Waits until the server has processed the request, so it is no longer sitting in Xlib's
    // buffer when this returns true.
    XSync(connection, False);
    XCloseDisplay(connection);
    return true;
}
