#pragma once

#include <cstdint>

// Where a picture goes on the display. A picture narrower or shorter than
// the display is centred on black, each axis by itself, the halves taken
// before the subtraction (a 101-pixel width on 320 lands at x 110); a
// picture at least as large as the display goes to the top-left corner
// without a fill, and the blit clips it.
struct Placement {
    bool fill; // fill the display black and blit at the rectangle below
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};

Placement placeOnDisplay(int32_t pictureWidth, int32_t pictureHeight, int32_t displayWidth,
                         int32_t displayHeight);
