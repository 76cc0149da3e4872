#pragma once

#include <type_traits>

#include <cstdint>
#include <cstdio>

#include "app/globals.h"
#include "app/messages.h"
#include "app/view_mode.h"

// The application context, reached by every part of the viewer through
// g_app: the log, the hardware register window that drawing waits on, and
// the current mode. It also starts the viewer up (runApp) and carries the
// input loop's button handlers.
struct AppContext {
    FILE* logFile;
    int32_t memFd;
    int32_t mode;
    volatile uint32_t* regs32;
    volatile uint16_t* regs16;
    void* regBase;

    // Opens "log.txt" (truncating it), sets Page mode and maps the register
    // window where there is one. Nothing here fails fatally.
    void init();
    void mapRegisters();
    void unmapRegisters();

    // Returns at a rising edge of the display sync flag, at once when no
    // register window is mapped, and after a few frames without one when the
    // flag stays still. Called before every picture is drawn.
    void waitForSync();

    // Shows what the mode says: the picker's digits or the view's segment.
    void redraw();

    // Fixes who owns what: releases the four other objects. No way out of
    // the viewer runs it.
    void release();

    // Appends one formatted line to the log and flushes it. A message that
    // cannot be formatted is dropped.
    void writeLog(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // A newly allocated formatted string, released by the caller with free.
    // Leaves to the menu when formatting fails, so it never returns null.
    char* formatText(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Replaces the process with the system menu program; exit(0) when that
    // cannot be started. Releases nothing first.
    [[noreturn]] void leaveToMenu();

    // The one way to write a line of the message table: `log` for a line the
    // viewer goes on after, `leaveWith` for one it leaves after (every
    // failure, and the quit). A message used with the wrong one does not
    // compile.
    template <MessageId id, typename... Arguments>
    void log(Arguments... arguments)
    {
        static_assert(!kMessages[id].leaves, "this message leaves: use leaveWith");
        writeMessage(id, arguments...);
    }
    template <MessageId id, typename... Arguments>
    [[noreturn]] void leaveWith(Arguments... arguments)
    {
        static_assert(kMessages[id].leaves, "the viewer goes on after this message: use log");
        writeMessage(id, arguments...);
        leaveToMenu();
    }
    template <typename... Arguments>
    void writeMessage(MessageId id, Arguments... arguments)
    {
        // A format without arguments goes through "%s", never as a format.
        if constexpr (sizeof...(arguments) == 0)
            writeLog("%s", messageFormat(id));
        else
            writeLog(messageFormat(id), formatArgument(arguments)...);
    }
    // The table's %d takes an int; int32_t is a long in some C libraries.
    template <typename T>
    static auto formatArgument(T value)
    {
        if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == sizeof(int))
            return static_cast<int>(value);
        else
            return value;
    }

    // The start-up sequence after the context: screen, document, picker,
    // view, first page, input loop. Returns only without a document argument,
    // and then by exit(0).
    void runApp(int argc, char** argv);

    // The start-up steps between the context and the input loop: screen,
    // document, picker and view, each stored in its global right after its
    // construction, then the first show of the saved page. The path is kept,
    // not copied.
    void startReader(const char* documentPath);

    // Button handlers, called through the button table (app/button_table.h)
    // with the step of the button's row; each acts by the mode, and those
    // without a step in their row ignore it. onFineScroll switches the
    // screen's steps in both modes.
    void onUp(int32_t step);
    void onDown(int32_t step);
    void onLeft(int32_t step);
    void onRight(int32_t step);
    void onPageBack(int32_t step);
    void onPageForward(int32_t step);
    void onToggleMode(int32_t);
    void onCancelPicker(int32_t);
    void onFineScroll(int32_t);
    void onZoomIn(int32_t);
    void onZoomOut(int32_t);
    [[noreturn]] void onQuit(int32_t);
};
