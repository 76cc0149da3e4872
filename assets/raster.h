#pragma once

#include <cstdint>
#include <vector>

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// An RGB picture in memory: the drawing code paints on it, the writers of
// image_files.h save it. Every operation clips to the picture, so callers may
// draw across its edges.
struct Raster {
    int width;
    int height;
    std::vector<Colour> pixels; // rows top to bottom, width pixels each

    Raster(int width, int height, Colour background);

    Colour pixel(int x, int y) const;
    void setPixel(int x, int y, Colour colour);
    // Mixes colour into the pixel by coverage, 0 (untouched) to 1 (replaced).
    void blendPixel(int x, int y, Colour colour, double coverage);
    void fillRect(int x, int y, int width, int height, Colour colour);
    // Anti-aliased corners of the given radius.
    void fillRoundedRect(int x, int y, int width, int height, double radius, Colour colour);
    // Top row in colour top, bottom row in colour bottom, linear between.
    void fillVerticalGradient(int x, int y, int width, int height, Colour top, Colour bottom);
};

// Linear mix: weight 0 gives from, 1 gives to.
Colour mixColours(Colour from, Colour to, double weight);
