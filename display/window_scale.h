#pragma once

#include <cstdint>
#include <string>

// How the 320 x 240 picture is enlarged on a desktop: by a whole multiple,
// each picture pixel an exact n x n block, centred on black in whatever
// window it is shown. Plain arithmetic, so tests reach it without SDL.

// A window leaves a quarter of the desktop to its panels and title bar:
// x 3 on 1920 x 1080, x 4 on 2560 x 1440.
constexpr int32_t kWindowShareNumerator = 3;
constexpr int32_t kWindowShareDenominator = 4;

// The largest multiple of the screen's size that fits `width` x `height`;
// at least 1, so a picture always shows (clipped in a smaller window).
int32_t largestScale(int32_t width, int32_t height);

// What the desktop asks for: the multiple a window opens at and the one full
// screen uses, and a line for standard error when the asked-for multiple
// (DJVU320_SCALE) cannot be had. A desktop of unknown size (0 x 0) takes
// any request as it is.
struct ScaleChoice {
    int32_t windowed;
    int32_t fullScreen;
    int32_t fixed;         // the multiple kept when the window is resized; 0: the largest that fits
    std::string complaint; // empty when nothing was refused
};
ScaleChoice chooseScale(const char* requested, int32_t desktopWidth, int32_t desktopHeight);

// Where the picture enlarged by `scale` lands in a window of this size:
// centred, with black around it; a window smaller than the picture shows
// its middle.
struct ScaledPlacement {
    int32_t scale;
    int32_t x;
    int32_t y;
};
ScaledPlacement placeScaled(int32_t scale, int32_t windowWidth, int32_t windowHeight);

// A window manager may answer a size after the window has left it for
// another: a resize to the size of the mode left last, within
// kLateAnswerMilliseconds of leaving it (at `leftAt`, 0 for never), is that
// late answer and no resize of the user's. Times are SDL_GetTicks().
constexpr uint32_t kLateAnswerMilliseconds = 2000;
bool isLateAnswer(int32_t width, int32_t height, int32_t leftWidth, int32_t leftHeight, uint32_t leftAt,
                  uint32_t now);

// Copies a `width` x `height` picture of 16-bit pixels, each pixel an n x n
// block, into `target` at (x, y); whatever falls outside the target's
// `targetWidth` x `targetHeight` is left out. Pitches are in bytes.
void scalePixels(const uint16_t* source, int32_t sourcePitch, int32_t width, int32_t height,
                 int32_t scale, uint16_t* target, int32_t targetPitch, int32_t targetWidth,
                 int32_t targetHeight, int32_t x, int32_t y);
