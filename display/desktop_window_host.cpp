#include "display/desktop_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/screen_geometry.h"
#include "platform/key_buttons.h"

#if DJVU320_X11_TITLE
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {
// The title's tail, after the document's name.
constexpr const char* kTitleSuffix = " \xE2\x80\x94 djvu320"; // " — djvu320"
} // namespace

void DesktopWindow::chooseDriver()
{
    const char* named = getenv("SDL_VIDEODRIVER");
    if (named == nullptr || *named == '\0')
        setenv("SDL_VIDEODRIVER", "x11", 1);
}

void DesktopWindow::measure()
{
    // Before the first video mode SDL reports the desktop's own size.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    desktopWidth = info != nullptr ? info->current_w : 0;
    desktopHeight = info != nullptr ? info->current_h : 0;
    const char* requested = getenv("DJVU320_SCALE");
    choice = chooseScale(requested, desktopWidth, desktopHeight);
    if (!choice.complaint.empty())
        fprintf(stderr, "%s\n", choice.complaint.c_str());
}

SDL_Surface* DesktopWindow::open(SDL_Surface* mode)
{
    window = mode;
    fullScreen = false;
    keys = nullptr;
    helpShown = false;
    const SDL_PixelFormat* format = mode->format;
    picture = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenWidth, kScreenHeight, kScreenBitsPerPixel,
                                   format->Rmask, format->Gmask, format->Bmask, 0);
    if (picture == nullptr)
        return nullptr;
    scale = choice.windowed;
    window = SDL_SetVideoMode(kScreenWidth * scale, kScreenHeight * scale, kScreenBitsPerPixel,
                              SDL_RESIZABLE);
    return window != nullptr ? picture : nullptr;
}

void DesktopWindow::name(const char* documentPath)
{
    const char* slash = strrchr(documentPath, '/');
    const std::string title = std::string(slash != nullptr ? slash + 1 : documentPath) + kTitleSuffix;
    SDL_WM_SetCaption(title.c_str(), "djvu320");
#if DJVU320_X11_TITLE
    // SDL converts the title through the C library's locale, which the
    // reader never sets, and so loses every character beyond ASCII; window
    // managers read the UTF-8 name first.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11)
        return;
    info.info.x11.lock_func();
    Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.wmwindow, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XFlush(display);
    info.info.x11.unlock_func();
#endif
}

void DesktopWindow::keepKeys(SDL_Surface* splash)
{
    if (keys != nullptr)
        return;
    keys = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenWidth, kScreenHeight, kScreenBitsPerPixel,
                                picture->format->Rmask, picture->format->Gmask, picture->format->Bmask, 0);
    // Without a copy the help shows nothing: no key is taken for it.
    if (keys != nullptr && SDL_BlitSurface(splash, nullptr, keys, nullptr) < 0) {
        SDL_FreeSurface(keys);
        keys = nullptr;
    }
}

void DesktopWindow::update()
{
    SDL_Surface* shown = helpShown ? keys : picture;
    if (window->format->BitsPerPixel != kScreenBitsPerPixel) {
        // Not a mode this build asks for; show the picture as it is.
        SDL_BlitSurface(shown, nullptr, window, nullptr);
        SDL_UpdateRect(window, 0, 0, 0, 0);
        return;
    }
    const ScaledPlacement place = placeScaled(scale, window->w, window->h);
    const bool borders = place.x > 0 || place.y > 0;
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) < 0)
        return;
    if (borders) {
        // Black around the picture; FillRect would ask for the lock itself.
        for (int32_t row = 0; row < window->h; ++row)
            memset(static_cast<char*>(window->pixels) + row * window->pitch, 0,
                   static_cast<size_t>(window->w) * sizeof(uint16_t));
    }
    scalePixels(static_cast<const uint16_t*>(shown->pixels), shown->pitch, shown->w, shown->h,
                scale, static_cast<uint16_t*>(window->pixels), window->pitch, window->w, window->h,
                place.x, place.y);
    if (SDL_MUSTLOCK(window))
        SDL_UnlockSurface(window);
    SDL_UpdateRect(window, 0, 0, 0, 0);
}

bool DesktopWindow::takes(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_MOUSEBUTTONDOWN)
        return false;
    if (helpShown) {
        helpShown = false;
    } else if (event.type == SDL_KEYDOWN && keys != nullptr &&
               windowActionForKey(event.key.keysym.sym, event.key.keysym.mod) == WindowAction::Help) {
        helpShown = true;
    } else {
        return false;
    }
    update();
    return true;
}

bool DesktopWindow::follow(const SDL_Event& event)
{
    int32_t width = 0, height = 0;
    Uint32 flags = SDL_RESIZABLE;
    if (event.type == SDL_VIDEORESIZE && !fullScreen) {
        width = event.resize.w;
        height = event.resize.h;
        if (width == window->w && height == window->h) {
            update();
            return true;
        }
        const int32_t fits = largestScale(width, height);
        scale = choice.fixed > 0 ? std::min(choice.fixed, fits) : fits;
    } else if (event.type == SDL_VIDEOEXPOSE) {
        update();
        return true;
    } else if (event.type == SDL_KEYDOWN &&
               windowActionForKey(event.key.keysym.sym, event.key.keysym.mod) == WindowAction::FullScreen) {
        if (desktopWidth <= 0 || desktopHeight <= 0)
            return true; // no screen to fill
        fullScreen = !fullScreen;
        if (fullScreen) {
            width = desktopWidth;
            height = desktopHeight;
            flags = SDL_FULLSCREEN;
            scale = choice.fullScreen;
        } else {
            scale = choice.windowed;
            width = kScreenWidth * scale;
            height = kScreenHeight * scale;
        }
    } else {
        return true;
    }

    SDL_Surface* changed = SDL_SetVideoMode(width, height, kScreenBitsPerPixel, flags);
    if (changed == nullptr)
        return false;
    window = changed;
    update();
    return true;
}
