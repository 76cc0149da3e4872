/*
 * Works out by what whole multiple the picture is enlarged, where it lands in a window, and the
 * enlarged pixels themselves. chooseScale() picks the multiples from the desktop's size and an
 * optional request, both measured with largestScale(). placeScaled() gives a corner that can be
 * negative, and scalePixels() accepts such a corner by clipping.
 */
#include "display/window_scale.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "display/screen_geometry.h"

int32_t largestScale(int32_t width, int32_t height)
{
    return std::max<int32_t>(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

bool isLateAnswer(int32_t width, int32_t height, int32_t leftWidth, int32_t leftHeight, uint32_t leftAt,
                  uint32_t now)
{
    // The unsigned difference stays right when the tick counter wraps past zero.
    return leftAt != 0 && width == leftWidth && height == leftHeight && now - leftAt < kLateAnswerMilliseconds;
}

namespace {
// A whole number from 1, or 0 for anything else.
int32_t parseScale(const char* text)
{
    // Requiring a digit first rejects the leading spaces and signs that strtol would skip.
    if (text == nullptr || *text < '0' || *text > '9')
        return 0;
    errno = 0;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 1000)
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

ScaleChoice chooseScale(const char* requested, int32_t desktopWidth, int32_t desktopHeight)
{
    const bool known = desktopWidth > 0 && desktopHeight > 0;
    const int32_t fits = known ? largestScale(desktopWidth, desktopHeight) : 1;
    ScaleChoice choice = {1, fits, 0, ""};
    // On 1920 x 1080 the window's share is 1440 x 810, which gives 3, while full screen gets 4.
    if (known)
        choice.windowed = largestScale(desktopWidth * kWindowShareNumerator / kWindowShareDenominator,
                                       desktopHeight * kWindowShareNumerator / kWindowShareDenominator);
    if (requested == nullptr || *requested == '\0')
        return choice;

    const int32_t asked = parseScale(requested);
    const std::string name = std::string("DJVU320_SCALE=") + requested;
    // An unreadable request changes only the complaint: the default multiples stay and fixed
    // remains 0, so resizing still picks the largest that fits.
    if (asked == 0) {
        choice.complaint = "djvu320: " + name + " is not a whole number from 1; using " +
                           std::to_string(choice.windowed);
    } else if (known && asked > fits) {
        choice.complaint = "djvu320: " + name + " does not fit the " + std::to_string(desktopWidth) +
                           " x " + std::to_string(desktopHeight) + " screen; using " +
                           std::to_string(fits);
        // fullScreen already holds this value from the start.
        choice.windowed = fits;
        choice.fixed = fits;
    } else {
        choice.windowed = asked;
        choice.fullScreen = asked;
        choice.fixed = asked;
    }
    return choice;
}

ScaledPlacement placeScaled(int32_t scale, int32_t windowWidth, int32_t windowHeight)
{
    // A 300-pixel-wide window at multiple 1 gives x -10, cutting the same amount from both sides.
    return {scale, (windowWidth - kScreenWidth * scale) / 2, (windowHeight - kScreenHeight * scale) / 2};
}

void scalePixels(const uint16_t* source, int32_t sourcePitch, int32_t width, int32_t height,
                 int32_t scale, uint16_t* target, int32_t targetPitch, int32_t targetWidth,
                 int32_t targetHeight, int32_t x, int32_t y)
{
    // Clipping happens in target coordinates, so row - y and column - x below are never negative
    // and the divisions find the right source pixel.
    const int32_t left = std::max<int32_t>(0, x);
    const int32_t right = std::min<int32_t>(targetWidth, x + width * scale);
    const int32_t top = std::max<int32_t>(0, y);
    const int32_t bottom = std::min<int32_t>(targetHeight, y + height * scale);
    if (left >= right)
        return;
    for (int32_t row = top; row < bottom; ++row) {
        auto* line = reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(target) + row * targetPitch);
        const int32_t sourceRow = (row - y) / scale;
        // A row of blocks is the same as the row above it: copy that one.
        if (row > top && (row - y) % scale != 0) {
            const auto* above = reinterpret_cast<const char*>(line) - targetPitch;
            memcpy(line + left, reinterpret_cast<const uint16_t*>(above) + left,
                   static_cast<size_t>(right - left) * sizeof(uint16_t));
            continue;
        }
        const auto* from = reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(source) +
                                                             sourceRow * sourcePitch);
        for (int32_t column = left; column < right; ++column)
            line[column] = from[(column - x) / scale];
    }
}
