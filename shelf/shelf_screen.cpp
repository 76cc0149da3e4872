/*
 * Owns SDL from open to close: open starts it and sets up the display and joystick, show copies a
 * finished raster to the display, and nextPress turns SDL's events into button numbers or one of
 * the negative codes. show and nextPress rely on an open that succeeded.
 */
#include "shelf/shelf_screen.h"

#include <algorithm>

#include "display/screen_geometry.h"
#include "platform/key_buttons.h"

bool ShelfScreen::open(const std::string& name)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == -1) {
        error = SDL_GetError();
        return false;
    }
    window.measure();
    SDL_Surface* mode = SDL_SetVideoMode(kScreenWidth, kScreenHeight, kScreenBitsPerPixel, 0);
    if (mode != nullptr)
        picture = window.open(mode);
    if (picture == nullptr) {
        // The message is copied before SDL_Quit. A failed open has shut SDL down itself.
        error = SDL_GetError();
        SDL_Quit();
        return false;
    }
    SDL_WM_SetCaption("djvu320", "djvu320");
    if (!name.empty())
        window.name(name.c_str());
    holdKeysAsOnePress();
    SDL_JoystickEventState(SDL_ENABLE);
    joystick = SDL_JoystickOpen(0);
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void ShelfScreen::show(const Raster& raster)
{
    if (SDL_MUSTLOCK(picture) && SDL_LockSurface(picture) < 0)
        return;
    const int32_t width = std::min(raster.width, picture->w);
    const int32_t height = std::min(raster.height, picture->h);
    for (int32_t y = 0; y < height; ++y) {
        // `pitch` counts bytes and may exceed the width's two bytes per pixel, so it is added
        // before the cast to 16-bit pixels.
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(picture->pixels) + y * picture->pitch);
        for (int32_t x = 0; x < width; ++x) {
            const Colour colour = raster.pixels[static_cast<size_t>(y * raster.width + x)];
            row[x] = static_cast<uint16_t>(SDL_MapRGB(picture->format, colour.red, colour.green, colour.blue));
        }
    }
    if (SDL_MUSTLOCK(picture))
        SDL_UnlockSurface(picture);
    window.update();
}

int32_t ShelfScreen::nextPress(int32_t milliseconds)
{
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        SDL_Event event;
        bool got;
        if (milliseconds < 0) {
            got = SDL_WaitEvent(&event) == 1;
            if (!got)
                return kClosed; // a failing wait would fail again at once
        } else {
            got = SDL_PollEvent(&event) == 1;
            if (!got) {
                // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF6
                // to 4 is 14 ms. With 0 milliseconds an empty queue returns at once.
                if (SDL_GetTicks() - start >= static_cast<Uint32>(milliseconds))
                    return kNoPress;
                SDL_Delay(10);
                continue;
            }
        }
        if (!window.follow(event)) {
            error = SDL_GetError();
            return kWindowFailed;
        }
        // Noted beforehand, since the translation works on the event in place and can change its
        // type.
        const bool key = event.type == SDL_KEYDOWN;
        translateKeyPress(&event);
        if (event.type == SDL_JOYBUTTONDOWN)
            return event.jbutton.button;
        if (event.type == SDL_QUIT)
            return kClosed;
        if (key)
            return kOtherKey;
    }
}

void ShelfScreen::close()
{
    // The joystick has to be closed while SDL is still running.
    if (joystick != nullptr)
        SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_Quit();
}
