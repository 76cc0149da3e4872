#pragma once

#include <SDL.h>
#include <cstdint>

#include "document/page_segment.h"

// The video and joystick side of SDL: the display (its size and steps come
// from protocol/screen_size.h), the splash picture, joystick 0 and the
// digit sheet, the one rule by which every whole picture reaches the display
// (present), and the scroll steps. On a desktop `display` is the picture
// that the window shows enlarged (display/desktop_window.h). Every failure writes its message and
// leaves to the menu (AppContext::leaveWith). Fields whose accessor
// carries the plain name end in an underscore.
struct Screen {
    int32_t height_;
    int32_t fineScroll;
    int32_t vStep;
    int32_t hStep;
    int32_t width_;
    SDL_Joystick* joystick;
    SDL_Surface* display;
    SDL_Surface* digitSheet;

    // Starts SDL, sets the mode, shows the splash, opens joystick 0 and
    // loads the digit sheet.
    void open();

    // Never returns null: leaves to the menu when the file cannot be loaded.
    // The caller owns the surface, in the file's own pixel format.
    SDL_Surface* loadBitmap(const char* path);
    void showSplash();

    // Waits for the sync, centres `surface` on black when it is smaller than
    // the display, blits and updates the whole screen.
    void present(SDL_Surface* surface);
    void showSegment(const PageSegment* segment);
    void showCurrentSegment();

    // The picker's four digits from the digit sheet, centred on black.
    void drawPicker();

    // Waits for joystick buttons and hands each press to the context's
    // handlers; never returns.
    [[noreturn]] void runInputLoop();
    // Switches between the coarse and the fine steps (protocol/screen_size.h);
    // called by the context's onFineScroll.
    void toggleFineScroll();

    // Names the window after the document; called once the screen is open.
    void nameWindow(const char* documentPath);
    // Lets a desktop's window follow a resize, an exposure, a full-screen
    // key or the help; called by the input loop for every event. False when
    // the window took the event for its help, which is then no press.
    // Leaves to the menu when the window cannot be set up again.
    bool followWindow(const SDL_Event& event);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    void release();
};
