#pragma once

#include <SDL.h>
#include <cstdint>
#include <string>

#include "assets/raster.h"
#include "display/desktop_window.h"

// The library screen's SDL side: the display (on a desktop the reader's
// enlarged window, display/desktop_window.h), joystick 0, and presses as the
// reader's buttons (a desktop's keys through platform/key_buttons.h).
// Everything it shows is drawn beforehand as a Raster.
struct ShelfScreen {
    DesktopWindow window;
    SDL_Surface* picture = nullptr; // 320 x 240, 16 bits
    SDL_Joystick* joystick = nullptr;
    std::string error; // why open or a press failed: SDL's own words

    // What nextPress returns besides a button number.
    static constexpr int32_t kNoPress = -1;      // the time passed
    static constexpr int32_t kClosed = -2;       // the window was closed (or SIGTERM)
    static constexpr int32_t kWindowFailed = -3; // the window could not follow a resize
    static constexpr int32_t kOtherKey = -4;     // a key that stands for no button

    // Starts SDL and opens the screen, the window titled "`name` — djvu320"
    // (plain "djvu320" when `name` is empty). False, with `error` set,
    // when there is no screen to open.
    bool open(const std::string& name);
    // Shows the picture; `raster` is the screen's size.
    void show(const Raster& raster);
    // The next press within `milliseconds` (negative: however long it
    // takes); resizes, exposures and full-screen keys are followed meanwhile.
    int32_t nextPress(int32_t milliseconds);
    void close();
};
