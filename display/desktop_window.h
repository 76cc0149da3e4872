#pragma once

#include <SDL.h>
#include <cstdint>
#include <string>

#include "display/window_place.h"
#include "display/window_scale.h"

// Where the screen's 320 x 240 picture meets the world. On a desktop it is
// a picture of its own, shown in the window enlarged by a whole multiple
// (display/window_scale.h), centred on black when the window is resized or
// full screen; F11 and `f` switch full screen on and off, and F1 and `?`
// show the splash's key table until the next key. On the GP2X it is
// the display itself, shown as it is. The build compiles one source of the
// two; the screen holds the one instance.
struct DesktopWindow {
    ScaleChoice choice;
    int32_t desktopWidth;
    int32_t desktopHeight;
    bool fullScreen;
    int32_t scale;        // the multiple shown now
    WindowPlace place;    // the window's multiple and place out of full screen
    std::string keptPlace; // what the place file holds
    int32_t leftWidth;    // the size of the mode the window left last
    int32_t leftHeight;
    Uint32 leftAt;        // SDL_GetTicks() when it left it; 0: never
    SDL_Surface* window;  // SDL's video surface
    SDL_Surface* picture; // what the screen draws on
    SDL_Surface* keys;    // the splash, kept for the help; null without it
    bool helpShown;       // the keys are shown instead of the picture

    // Before SDL starts: on a desktop, X's driver unless the user names
    // one in SDL_VIDEODRIVER, so that without a display SDL fails rather
    // than fall back to drawing in the terminal.
    void chooseDriver();
    // Before the screen's video mode: the desktop's size and the multiple
    // asked for; a refused request is said on standard error.
    void measure();
    // After the video mode `mode` is set: the surface the screen draws on,
    // or null when the window cannot be set up (SDL's error says why).
    SDL_Surface* open(SDL_Surface* mode);
    // The window's title names the document: "book.djvu — djvu320".
    void name(const char* documentPath);
    // Keeps a copy of the splash `splash` for the help.
    void keepKeys(SDL_Surface* splash);
    // Shows the whole picture (or the help over it); called where the
    // screen updates the display.
    void update();
    // The help: F1 or `?` shows the kept keys, and the next key or click
    // puts them away. True when `event` did either and so is no press.
    bool takes(const SDL_Event& event);
    // Follows resizes, exposures and the full-screen keys, and keeps the
    // window's place (kWindowPlaceFile) as it changes; false when the window
    // could not be set up again (SDL's error says why).
    bool follow(const SDL_Event& event);
    // Full screen on or off; out of it, the window's multiple and place
    // from before it (where it is when `fromWhereItIs`, else `place`).
    // False when the mode cannot be set.
    bool switchFullScreen(bool fromWhereItIs);
    // The window has just left a mode of `width` x `height` for its own:
    // a resize back to it, soon, is the window manager's late answer.
    void leaveMode(int32_t width, int32_t height);
    // Writes the window's place to kWindowPlaceFile when it has changed;
    // nothing without X.
    void remember();
};
