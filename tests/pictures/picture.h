#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    bool operator==(const Rgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
    int luminance() const { return (299 * red + 587 * green + 114 * blue) / 1000; }
    bool isGrey() const { return red == green && green == blue; }
};

// A picture read back for the checks, whatever its file held, as RGB rows.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // Through SDL_LoadBMP, as the viewer reads its pictures; error gets SDL's text.
    static std::optional<Picture> loadBmp(const std::string& path, std::string& error);
    // Binary PBM or PPM with 8-bit channels, as make_pictures and ddjvu write them.
    static std::optional<Picture> loadPnm(const std::string& path, std::string& error);
};
