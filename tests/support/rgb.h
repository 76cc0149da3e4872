/*
 * Holds one colour pixel, with exact comparison and whole-number brightness.
 */
#pragma once

#include <cstdint>

// One pixel of 8-bit channels.
struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    bool operator==(const Rgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
    // The weights add up to 1000, so white gives exactly 255.
    int luminance() const { return (299 * red + 587 * green + 114 * blue) / 1000; }
    bool isGrey() const { return red == green && green == blue; }
};
