#pragma once

#include <cstdint>
#include <cstdio>

#include "app/globals.h"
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
    // register window is mapped. Called before every picture is drawn.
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

    // The start-up sequence after the context: screen, document, picker,
    // view, first page, input loop. Returns only without a document argument,
    // and then by exit(0).
    void runApp(int argc, char** argv);

    // The start-up steps between the context and the input loop: screen,
    // document, picker and view, each stored in its global right after its
    // construction, then the first show of the saved page. The path is kept,
    // not copied.
    void startReader(const char* documentPath);

    // Button handlers, called by the input loop; each acts by the mode.
    void onUp(int32_t step);
    void onDown(int32_t step);
    void onLeft(int32_t step);
    void onRight(int32_t step);
    void onPageBack();
    void onPageForward();
    void onToggleMode();
    void onCancelPicker();
    void onZoomIn();
    void onZoomOut();
    [[noreturn]] void onQuit();
};
