/*
 * Brings up SDL, then copies pictures onto one display surface and has desktopWindow show each
 * finished frame. open() must run first, because the drawing methods use the display and the digit
 * sheet it sets up. The splash and the page segments go through present(), while the picker is put
 * together straight on the display. A failed check ends in leaveWith, so the code after it relies
 * on a good result.
 */
#include "display/screen.h"

#include "app/app_context.h"
#include "app/messages.h"
#include "display/desktop_window.h"
#include "display/picker_cells.h"
#include "display/placement.h"
#include "display/screen_geometry.h"
#include "platform/key_buttons.h"
#include "viewer/page_picker.h"
#include "viewer/page_view.h"

namespace {
// How the display reaches the desktop's window, or the GP2X's display as it is.
DesktopWindow desktopWindow;
} // namespace

void Screen::open()
{
    desktopWindow.chooseDriver();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == -1)
        g_app->leaveWith<kCouldNotInitializeSdl>(SDL_GetError());
    width_ = kScreenWidth;
    height_ = kScreenHeight;
    fineScroll = 0;
    vStep = kCoarseVerticalStep;
    hStep = kCoarseHorizontalStep;
    g_app->log<kSelectedMode>(width_, height_);

    desktopWindow.measure();
    display = SDL_SetVideoMode(width_, height_, kScreenBitsPerPixel, 0);
    // The surface the window returns takes the place of SDL's own; a null from either step ends at
    // the one check below.
    if (display != nullptr)
        display = desktopWindow.open(display);
    if (display == nullptr)
        g_app->leaveWith<kCouldNotSetVideoMode>(width_, height_, SDL_GetError());
    SDL_WM_SetCaption("djvu320", "djvu320");
    holdKeysAsOnePress();
    // The splash is drawn on the display, so it has to wait for the mode to be set.
    showSplash();
    SDL_JoystickEventState(SDL_ENABLE);
    joystick = SDL_JoystickOpen(0);
    SDL_ShowCursor(SDL_DISABLE);
    digitSheet = loadBitmap("digits.bmp");
}

SDL_Surface* Screen::loadBitmap(const char* path)
{
    // The final 1 makes SDL close the file stream itself, also when loading fails.
    SDL_Surface* bitmap = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
    if (bitmap == nullptr)
        g_app->leaveWith<kCouldNotLoadBitmap>(path, SDL_GetError());
    return bitmap;
}

void Screen::showSplash()
{
    SDL_Surface* splash = loadBitmap("splash.bmp");
    desktopWindow.keepKeys(splash);
    present(splash);
    SDL_FreeSurface(splash);
}

void Screen::present(SDL_Surface* surface)
{
    g_app->waitForSync();

    SDL_Palette* palette = surface->format->palette;
    // When both surfaces have palettes, the display takes the picture's colours before the blit,
    // which then matches pixels against the new palette.
    if (palette != nullptr && display->format->palette != nullptr)
        SDL_SetColors(display, palette->colors, 0, palette->ncolors);

    Placement placement = placeOnDisplay(surface->w, surface->h, display->w, display->h);
    SDL_Rect destination = {placement.x, placement.y, placement.width, placement.height};
    if (placement.fill)
        SDL_FillRect(display, nullptr, 0);
    if (SDL_BlitSurface(surface, nullptr, display, placement.fill ? &destination : nullptr) < 0)
        g_app->leaveWith<kBlitSurfaceError>(SDL_GetError());
    desktopWindow.update();
}

void Screen::showSegment(const PageSegment* segment)
{
    // SDL borrows these pixels without copying them, so the segment must outlive the surface, and
    // freeing the surface leaves them to the segment. The pitch is passed separately because a row
    // can hold more bytes than its 16-bit pixels take.
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(
        segment->pixels, segment->width, segment->rows, 16, segment->pitch, segment->redMask,
        segment->greenMask, segment->blueMask, segment->alphaMask);
    if (surface == nullptr)
        g_app->leaveWith<kCouldNotLoadImageFromData>(SDL_GetError());
    present(surface);
    SDL_FreeSurface(surface);
}

void Screen::showCurrentSegment()
{
    showSegment(g_view->segment);
}

void Screen::drawPicker()
{
    g_app->waitForSync();
    SDL_FillRect(display, nullptr, 0);

    int32_t digits[kPickerDigitCount];
    for (int32_t i = 0; i < kPickerDigitCount; ++i)
        digits[i] = g_picker->digitAt(i);
    PickerCells cells = pickerCells(digits, g_picker->cursor);

    for (int32_t i = 0; i < kPickerDigitCount; ++i) {
        SDL_Rect source = {static_cast<Sint16>(cells.sourceX[i]),
                           static_cast<Sint16>(cells.sourceY[i]), kCellSize, kCellSize};
        // The four cells land at x 40, 100, 160 and 220, all at y 90.
        SDL_Rect destination = {static_cast<Sint16>(kPickerLeft + kCellSize * i),
                                static_cast<Sint16>(kPickerTop), kCellSize, kCellSize};
        if (SDL_BlitSurface(digitSheet, &source, display, &destination) < 0)
            g_app->leaveWith<kBlitSurfaceError>(SDL_GetError());
    }
    desktopWindow.update();
}

void Screen::nameWindow(const char* documentPath)
{
    desktopWindow.name(documentPath);
}

bool Screen::followWindow(const SDL_Event& event)
{
    // The help is asked first, so an event it takes never reaches follow().
    if (desktopWindow.takes(event))
        return false;
    if (!desktopWindow.follow(event))
        g_app->leaveWith<kCouldNotSetVideoMode>(width_, height_, SDL_GetError());
    return true;
}

void Screen::release()
{
    SDL_FreeSurface(digitSheet);
    SDL_FreeSurface(display);
    SDL_JoystickClose(joystick);
    SDL_Quit();
}
