#include "display/desktop_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "display/screen_geometry.h"
#include "display/window_icon.h"
#include "display/window_place.h"
#include "platform/key_buttons.h"

#if DJVU320_X11_WINDOW
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

#if DJVU320_X11_WINDOW
// SDL's X display and window, held under SDL's lock while `use` runs;
// false without X (SDL's dummy driver, say).
template <typename Use>
bool withX(Use use)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11)
        return false;
    info.info.x11.lock_func();
    use(info.info.x11.display, info.info.x11.wmwindow);
    info.info.x11.unlock_func();
    return true;
}
#endif

// Where the window's frame (the window manager's, else the window itself)
// has its top-left corner on the screen; false without X.
bool framePosition(int32_t& x, int32_t& y)
{
#if DJVU320_X11_WINDOW
    bool found = false;
    const bool onX = withX([&](Display* display, Window window) {
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
                return;
            if (children != nullptr)
                XFree(children);
            if (parent == root || parent == 0)
                break;
            window = parent;
        }
        Window root = 0;
        int left = 0, top = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(display, window, &root, &left, &top, &width, &height, &border, &depth) != 0) {
            x = left;
            y = top;
            found = true;
        }
    });
    return onX && found;
#else
    (void)x;
    (void)y;
    return false;
#endif
}

// The size of SDL's window as X has it now, past any event still queued;
// false without X.
bool sizeOnX(int32_t& width, int32_t& height)
{
#if DJVU320_X11_WINDOW
    bool found = false;
    const bool onX = withX([&](Display* display, Window window) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) != 0) {
            width = attributes.width;
            height = attributes.height;
            found = true;
        }
    });
    return onX && found;
#else
    (void)width;
    (void)height;
    return false;
#endif
}

// SDL sets the window's size hints anew with each video mode, and for a
// window that may be resized without a minimum: one multiple is the least.
void holdMinimumSize()
{
#if DJVU320_X11_WINDOW
    withX([](Display* display, Window window) {
        XSizeHints* hints = XAllocSizeHints();
        if (hints == nullptr)
            return;
        long supplied = 0;
        if (XGetWMNormalHints(display, window, hints, &supplied) == 0)
            hints->flags = 0;
        hints->flags |= PMinSize;
        hints->min_width = kScreenWidth;
        hints->min_height = kScreenHeight;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
        XFlush(display);
    });
#endif
}

// The next video mode puts the window at (x, y); SDL reads this at each
// mode, so it is taken away again once the mode is set.
void placeNextMode(int32_t x, int32_t y)
{
    setenv("SDL_VIDEO_WINDOW_POS", (std::to_string(x) + "," + std::to_string(y)).c_str(), 1);
}

std::string fileText(const char* path)
{
    std::string text;
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return text;
    char buffer[256];
    size_t count = 0;
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 4096)
        text.append(buffer, count);
    fclose(file);
    return text;
}

// Gives the window the icon beside the splash, when it is there.
void giveIcon()
{
#if DJVU320_X11_WINDOW
    SDL_Surface* loaded = SDL_LoadBMP(kWindowIconFile);
    if (loaded == nullptr)
        return;
    // Red, green and blue bytes in this order, whatever the file's own.
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    SDL_PixelFormat rgb = {};
    rgb.BitsPerPixel = 24;
    rgb.BytesPerPixel = 3;
    rgb.Rmask = little ? 0x0000FF : 0xFF0000;
    rgb.Gmask = 0x00FF00;
    rgb.Bmask = little ? 0xFF0000 : 0x0000FF;
    rgb.Rshift = little ? 0 : 16;
    rgb.Gshift = 8;
    rgb.Bshift = little ? 16 : 0;
    SDL_Surface* icon = SDL_ConvertSurface(loaded, &rgb, SDL_SWSURFACE);
    SDL_FreeSurface(loaded);
    if (icon == nullptr)
        return;
    if (SDL_LockSurface(icon) == 0) {
        const std::vector<unsigned long> property =
            netWmIcon(static_cast<const uint8_t*>(icon->pixels), icon->w, icon->h, icon->pitch);
        SDL_UnlockSurface(icon);
        withX([&](Display* display, Window window) {
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(property.data()),
                            static_cast<int>(property.size()));
            XFlush(display);
        });
    }
    SDL_FreeSurface(icon);
#endif
}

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

    // The place of the last start, on this screen; a multiple asked for wins.
    place = {choice.windowed, 0, 0, false};
    keptPlace = fileText(kWindowPlaceFile);
    const std::optional<WindowPlace> kept = parseWindowPlace(keptPlace);
    if (kept) {
        place = placeOnScreen(*kept, desktopWidth, desktopHeight);
        if (choice.fixed > 0)
            place.scale = choice.windowed;
        placeNextMode(place.x, place.y);
    }
}

SDL_Surface* DesktopWindow::open(SDL_Surface* mode)
{
    window = mode;
    fullScreen = false;
    keys = nullptr;
    helpShown = false;
    leftAt = 0;
    const SDL_PixelFormat* format = mode->format;
    picture = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenWidth, kScreenHeight, kScreenBitsPerPixel,
                                   format->Rmask, format->Gmask, format->Bmask, 0);
    if (picture == nullptr)
        return nullptr;
    scale = place.scale;
    window = SDL_SetVideoMode(kScreenWidth * scale, kScreenHeight * scale, kScreenBitsPerPixel,
                              SDL_RESIZABLE);
    unsetenv("SDL_VIDEO_WINDOW_POS");
    if (window == nullptr)
        return nullptr;
    holdMinimumSize();
    giveIcon();
    // The place kept is the one to come back to: the new window may not
    // be where the window manager puts it yet.
    if (place.fullScreen && !switchFullScreen(false))
        return nullptr;
    return picture;
}

void DesktopWindow::leaveMode(int32_t width, int32_t height)
{
    leftWidth = width;
    leftHeight = height;
    leftAt = width == window->w && height == window->h ? 0 : std::max<Uint32>(SDL_GetTicks(), 1);
}

void DesktopWindow::name(const char* documentPath)
{
    const std::string title = windowTitle(documentPath);
    SDL_WM_SetCaption(title.c_str(), "djvu320");
#if DJVU320_X11_WINDOW
    // SDL converts the title through the C library's locale, which the
    // reader never sets, and so loses every character beyond ASCII: window
    // managers read the UTF-8 name first, older tools WM_NAME in Latin-1.
    const std::string latin1 = latin1Title(title);
    withX([&](Display* display, Window window) {
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
        XFlush(display);
    });
#endif
}

void DesktopWindow::remember()
{
    if (!fullScreen) {
        // Only a window on X has a place to keep.
        if (!framePosition(place.x, place.y))
            return;
        place.scale = scale;
    }
    place.fullScreen = fullScreen;
    const std::string text = windowPlaceText(place);
    if (text == keptPlace)
        return;
    const std::string fresh = std::string(kWindowPlaceFile) + ".new";
    FILE* file = fopen(fresh.c_str(), "wb");
    if (file == nullptr)
        return;
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    if (fclose(file) == 0 && written && rename(fresh.c_str(), kWindowPlaceFile) == 0)
        keptPlace = text;
    else
        unlink(fresh.c_str());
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

bool DesktopWindow::switchFullScreen(bool fromWhereItIs)
{
    if (desktopWidth <= 0 || desktopHeight <= 0)
        return true; // no screen to fill
    int32_t width = desktopWidth, height = desktopHeight;
    Uint32 flags = SDL_FULLSCREEN;
    if (!fullScreen) {
        // Where the window is now, to come back to.
        if (fromWhereItIs)
            framePosition(place.x, place.y);
        place.scale = scale;
        scale = choice.fullScreen;
    } else {
        scale = place.scale;
        width = kScreenWidth * scale;
        height = kScreenHeight * scale;
        flags = SDL_RESIZABLE;
        placeNextMode(place.x, place.y);
    }
    const int32_t wasWidth = window->w, wasHeight = window->h;
    SDL_Surface* changed = SDL_SetVideoMode(width, height, kScreenBitsPerPixel, flags);
    unsetenv("SDL_VIDEO_WINDOW_POS");
    if (changed == nullptr)
        return false;
    window = changed;
    fullScreen = !fullScreen;
    if (!fullScreen) {
        holdMinimumSize();
        leaveMode(wasWidth, wasHeight);
    }
    update();
    return true;
}

bool DesktopWindow::follow(const SDL_Event& event)
{
    if (event.type == SDL_VIDEORESIZE && !fullScreen) {
        int32_t width = event.resize.w;
        int32_t height = event.resize.h;
        int32_t widthNow = 0, heightNow = 0;
        if (sizeOnX(widthNow, heightNow) && (widthNow != width || heightNow != height)) {
            // The window is no longer that size: the window manager's answer
            // to an earlier mode (the screen's own, at one multiple, before
            // the window's) came after the window had left it.
            update();
            return true;
        }
        if (isLateAnswer(width, height, leftWidth, leftHeight, leftAt, SDL_GetTicks())) {
            width = window->w;
            height = window->h;
        } else if (width == window->w && height == window->h) {
            update();
            return true;
        }
        const int32_t fits = largestScale(width, height);
        scale = choice.fixed > 0 ? std::min(choice.fixed, fits) : fits;
        SDL_Surface* changed = SDL_SetVideoMode(width, height, kScreenBitsPerPixel, SDL_RESIZABLE);
        if (changed == nullptr)
            return false;
        window = changed;
        holdMinimumSize();
        update();
        remember();
    } else if (event.type == SDL_VIDEOEXPOSE) {
        update();
    } else if (event.type == SDL_KEYDOWN &&
               windowActionForKey(event.key.keysym.sym, event.key.keysym.mod) == WindowAction::FullScreen) {
        if (!switchFullScreen(true))
            return false;
        remember();
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT || event.type == SDL_MOUSEBUTTONDOWN ||
               event.type == SDL_JOYBUTTONDOWN) {
        // Any of these may be the last: a move of the window reaches SDL as no event.
        remember();
    }
    return true;
}
