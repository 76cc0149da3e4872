#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/picture.h"

// A picture in the display's format: 16-bit pixels, red 0xF800, green 0x07E0,
// blue 0x001F, rows top to bottom. What a screen shows and a renderer's
// window holds; a Picture keeps the 8-bit channels of a file.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;

    ScreenPicture() = default;
    ScreenPicture(int width, int height); // all black
    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void set(int x, int y, uint16_t value) { pixels[static_cast<size_t>(y) * width + x] = value; }
    // Copies `source` with its top-left corner at (x, y), clipped to this picture.
    void paste(const ScreenPicture& source, int x, int y);
    // The part of this picture at (x, y) of size w x h, clipped to it and black beyond.
    ScreenPicture cut(int x, int y, int w, int h) const;
    // This picture enlarged by `scale`, each pixel an exact scale x scale block.
    ScreenPicture enlarged(int scale) const;
    // The reverse for a picture enlarged by `scale` at (x, y): the top-left
    // pixel of each block, w x h of them.
    ScreenPicture blocks(int x, int y, int scale, int w, int h) const;
};

// The 565 pixel nearest below 8-bit channels, as a blit to a 16-bit display makes it.
uint16_t pixelFromRgb(uint8_t red, uint8_t green, uint8_t blue);
// `picture` as a blit to a 16-bit display shows it (see pixelFromRgb).
ScreenPicture screenPictureOf(const Picture& picture);
// `screen` in 8-bit channels, each channel's bits repeated into the low ones
// so that white stays white.
Picture pictureOf(const ScreenPicture& screen);
// How many 565 steps apart two pixels are in the channel where they are the
// farthest apart.
int stepsApart(uint16_t a, uint16_t b);

// How far a screenshot is from the picture expected. Two renderers may round
// a channel differently, so a pixel counts as off only when one of its
// channels is more than one 565 step away.
struct PictureComparison {
    bool compared = false; // false until comparePictures has run
    bool sameSize = false;
    int pixelsOff = 0;
    int firstOffX = -1;
    int firstOffY = -1;
    int largestStep = 0;
    int pixelCount = 0;

    // Same size and at most one pixel in a thousand off.
    bool agrees() const;
    std::string describe() const;
};

PictureComparison comparePictures(const ScreenPicture& actual, const ScreenPicture& expected);
