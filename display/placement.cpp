/*
 * Works out a picture's rectangle on the display, each axis either centred or cut to the display's
 * size.
 */
#include "display/placement.h"

Placement placeOnDisplay(int32_t pictureWidth, int32_t pictureHeight, int32_t displayWidth,
                         int32_t displayHeight)
{
    Placement placement = {false, 0, 0, 0, 0};
    // Only a picture covering both axes leaves here; 400 x 100 on 320 x 240 goes on and gets width
    // 320 at x 0, height 100 at y 70.
    if (pictureWidth >= displayWidth && pictureHeight >= displayHeight)
        return placement;

    placement.fill = true;
    if (pictureHeight < displayHeight) {
        placement.height = static_cast<uint16_t>(pictureHeight);
        placement.y = static_cast<int16_t>(displayHeight / 2 - pictureHeight / 2);
    } else {
        placement.height = static_cast<uint16_t>(displayHeight);
        placement.y = 0;
    }
    if (pictureWidth < displayWidth) {
        placement.width = static_cast<uint16_t>(pictureWidth);
        placement.x = static_cast<int16_t>(displayWidth / 2 - pictureWidth / 2);
    } else {
        placement.width = static_cast<uint16_t>(displayWidth);
        placement.x = 0;
    }
    return placement;
}
