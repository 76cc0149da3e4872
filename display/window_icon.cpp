/*
 * Turns rows of 8-bit colour triples into the list of longs that _NET_WM_ICON holds, with an empty
 * list for a picture without pixels.
 */
#include "display/window_icon.h"

#include <cstddef>

std::vector<unsigned long> netWmIcon(const uint8_t* rgb, int32_t width, int32_t height, int32_t pitch)
{
    std::vector<unsigned long> icon;
    if (width <= 0 || height <= 0)
        return icon;
    icon.reserve(2 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    icon.push_back(static_cast<unsigned long>(width));
    icon.push_back(static_cast<unsigned long>(height));
    for (int32_t y = 0; y < height; ++y) {
        // Rows are found by pitch, since padding may follow the pixels.
        const uint8_t* row = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t red = row[3 * x], green = row[3 * x + 1], blue = row[3 * x + 2];
            const bool key = red == kIconKeyRed && green == kIconKeyGreen && blue == kIconKeyBlue;
            // Red 0x12, green 0x34 and blue 0x56 become 0xFF123456; a key-coloured pixel becomes
            // 0.
            icon.push_back(key ? 0ul : 0xFF000000ul | static_cast<unsigned long>(red) << 16 |
                                           static_cast<unsigned long>(green) << 8 | blue);
        }
    }
    return icon;
}
