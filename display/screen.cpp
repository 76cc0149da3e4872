#include "display/screen.h"

#include "app/app_context.h"
#include "app/messages.h"
#include "display/picker_cells.h"
#include "display/placement.h"
#include "viewer/page_picker.h"
#include "viewer/page_view.h"

namespace {
constexpr int32_t kDisplayWidth = 320;
constexpr int32_t kDisplayHeight = 240;
constexpr int16_t kPickerLeft = 40;
constexpr int16_t kPickerTop = 90;

[[noreturn]] void leaveAfterBlitError()
{
    g_app->writeLog(messageFormat(kBlitSurfaceError), SDL_GetError());
    g_app->leaveToMenu();
}
} // namespace

void Screen::open()
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == -1) {
        g_app->writeLog(messageFormat(kCouldNotInitializeSdl), SDL_GetError());
        g_app->leaveToMenu();
    }
    width_ = kDisplayWidth;
    height_ = kDisplayHeight;
    fineScroll = 0;
    vStep = 230;
    hStep = 310;
    // The table's %d takes an int; int32_t is a long on some targets.
    g_app->writeLog(messageFormat(kSelectedMode), static_cast<int>(width_), static_cast<int>(height_));

    display = SDL_SetVideoMode(width_, height_, 16, 0);
    if (display == nullptr) {
        g_app->writeLog(messageFormat(kCouldNotSetVideoMode), static_cast<int>(width_),
                        static_cast<int>(height_), SDL_GetError());
        g_app->leaveToMenu();
    }
    SDL_WM_SetCaption("djvu320", "djvu320");
    showSplash();
    SDL_JoystickEventState(SDL_ENABLE);
    joystick = SDL_JoystickOpen(0);
    SDL_ShowCursor(SDL_DISABLE);
    digitSheet = loadBitmap("digits.bmp");
}

SDL_Surface* Screen::loadBitmap(const char* path)
{
    SDL_Surface* bitmap = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
    if (bitmap == nullptr) {
        g_app->writeLog(messageFormat(kCouldNotLoadBitmap), path, SDL_GetError());
        g_app->leaveToMenu();
    }
    return bitmap;
}

void Screen::showSplash()
{
    SDL_Surface* splash = loadBitmap("splash.bmp");
    present(splash);
    SDL_FreeSurface(splash);
}

void Screen::present(SDL_Surface* surface)
{
    g_app->waitForSync();

    SDL_Palette* palette = surface->format->palette;
    if (palette != nullptr && display->format->palette != nullptr)
        SDL_SetColors(display, palette->colors, 0, palette->ncolors);

    Placement placement = placeOnDisplay(surface->w, surface->h, display->w, display->h);
    SDL_Rect destination = {placement.x, placement.y, placement.width, placement.height};
    if (placement.fill)
        SDL_FillRect(display, nullptr, 0);
    if (SDL_BlitSurface(surface, nullptr, display, placement.fill ? &destination : nullptr) < 0)
        leaveAfterBlitError();
    SDL_UpdateRect(display, 0, 0, 0, 0);
}

void Screen::showSegment(const PageSegment* segment)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(
        segment->pixels, segment->width, segment->rows, 16, segment->pitch, segment->redMask,
        segment->greenMask, segment->blueMask, segment->alphaMask);
    if (surface == nullptr) {
        g_app->writeLog(messageFormat(kCouldNotLoadImageFromData), SDL_GetError());
        g_app->leaveToMenu();
    }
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

    int32_t digits[4];
    for (int32_t i = 0; i < 4; ++i)
        digits[i] = g_picker->digitAt(i);
    PickerCells cells = pickerCells(digits, g_picker->cursor);

    for (int32_t i = 0; i < 4; ++i) {
        SDL_Rect source = {static_cast<Sint16>(cells.sourceX[i]),
                           static_cast<Sint16>(cells.sourceY[i]), kCellSize, kCellSize};
        SDL_Rect destination = {static_cast<Sint16>(kPickerLeft + kCellSize * i), kPickerTop,
                                kCellSize, kCellSize};
        if (SDL_BlitSurface(digitSheet, &source, display, &destination) < 0)
            leaveAfterBlitError();
    }
    SDL_UpdateRect(display, 0, 0, 0, 0);
}

void Screen::release()
{
    SDL_FreeSurface(digitSheet);
    SDL_FreeSurface(display);
    SDL_JoystickClose(joystick);
    SDL_Quit();
}
