/*
 * Handles pictures of 16-bit pixels, with 5 bits of red, 6 of green and 5 of blue: cutting,
 * pasting and scaling them, converting them to and from 8-bit channels, and comparing two of them.
 * Coordinates outside a picture are clipped when pasting or sampling. The comparison is tolerant
 * twice over, ignoring one step of difference per channel and then a small share of differing
 * pixels.
 */
#include "tests/support/screen_picture.h"

#include <algorithm>
#include <cstdlib>

ScreenPicture::ScreenPicture(int width, int height)
    : width(width), height(height), pixels(static_cast<size_t>(width) * height, 0)
{
}

// `x` and `y` may be negative; the parts of `source` that fall outside are dropped.
void ScreenPicture::paste(const ScreenPicture& source, int x, int y)
{
    for (int row = 0; row < source.height; ++row) {
        for (int column = 0; column < source.width; ++column) {
            int tx = x + column, ty = y + row;
            if (tx >= 0 && ty >= 0 && tx < width && ty < height)
                set(tx, ty, source.at(column, row));
        }
    }
}

// The result is w by h even when the area reaches past the edge; pixels with no source stay 0,
// which is black.
ScreenPicture ScreenPicture::cut(int x, int y, int w, int h) const
{
    ScreenPicture part(w, h);
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            int sx = x + column, sy = y + row;
            if (sx >= 0 && sy >= 0 && sx < width && sy < height)
                part.set(column, row, at(sx, sy));
        }
    }
    return part;
}

ScreenPicture ScreenPicture::enlarged(int scale) const
{
    ScreenPicture large(width * scale, height * scale);
    for (int row = 0; row < large.height; ++row)
        for (int column = 0; column < large.width; ++column)
            large.set(column, row, at(column / scale, row / scale));
    return large;
}

// Takes the top left pixel of each scale by scale block, starting at (x, y). This undoes enlarged:
// with the same scale, from (0, 0) and at the original size, it gives the original back.
ScreenPicture ScreenPicture::blocks(int x, int y, int scale, int w, int h) const
{
    ScreenPicture small(w, h);
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            int sx = x + column * scale, sy = y + row * scale;
            if (sx >= 0 && sy >= 0 && sx < width && sy < height)
                small.set(column, row, at(sx, sy));
        }
    }
    return small;
}

uint16_t pixelFromRgb(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

ScreenPicture screenPictureOf(const Picture& picture)
{
    ScreenPicture screen(picture.width, picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        screen.pixels[i] = pixelFromRgb(picture.pixels[i].red, picture.pixels[i].green, picture.pixels[i].blue);
    return screen;
}

Picture pictureOf(const ScreenPicture& screen)
{
    Picture picture(screen.width, screen.height);
    for (size_t i = 0; i < screen.pixels.size(); ++i) {
        const int red = screen.pixels[i] >> 11, green = (screen.pixels[i] >> 5) & 0x3F, blue = screen.pixels[i] & 0x1F;
        // Repeating the high bits in the low ones spreads the values over the full range: red 31
        // becomes 248 | 7 = 255, and 16 becomes 132. pixelFromRgb drops those bits again, so the
        // round trip keeps each 16-bit pixel.
        picture.pixels[i] = {static_cast<uint8_t>(red << 3 | red >> 2), static_cast<uint8_t>(green << 2 | green >> 4),
                             static_cast<uint8_t>(blue << 3 | blue >> 2)};
    }
    return picture;
}

// The result is the largest channel difference, not the sum, counted in each channel's own steps;
// a green step is therefore half the size of a red or blue one.
int stepsApart(uint16_t a, uint16_t b)
{
    return std::max({std::abs((a >> 11) - (b >> 11)), std::abs(((a >> 5) & 0x3F) - ((b >> 5) & 0x3F)),
                     std::abs((a & 0x1F) - (b & 0x1F))});
}

bool PictureComparison::agrees() const
{
    // The division rounds down: a 320 by 240 picture may have 76 pixels off, one of fewer than
    // 1000 pixels none.
    return sameSize && pixelsOff <= pixelCount / 1000;
}

// Reports the pixels off even when they are few enough for agrees to hold.
std::string PictureComparison::describe() const
{
    if (!compared)
        return "not compared";
    if (!sameSize)
        return "the pictures differ in size";
    if (pixelsOff == 0)
        return "the pictures agree";
    return std::to_string(pixelsOff) + " pixels off, the first at (" + std::to_string(firstOffX) +
           ", " + std::to_string(firstOffY) + "), by up to " + std::to_string(largestStep) +
           " steps";
}

PictureComparison comparePictures(const ScreenPicture& actual, const ScreenPicture& expected)
{
    PictureComparison result;
    result.compared = true;
    result.sameSize = actual.width == expected.width && actual.height == expected.height;
    // Pictures of different size are not compared pixel by pixel, as the loop uses one set of
    // coordinates for both.
    if (!result.sameSize)
        return result;
    result.pixelCount = actual.width * actual.height;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            uint16_t a = actual.at(x, y), e = expected.at(x, y);
            int step = stepsApart(a, e);
            if (step <= 1)
                continue;
            // Must come before the count goes up, since a count of zero marks the first pixel off,
            // in row order from the top.
            if (result.pixelsOff == 0) {
                result.firstOffX = x;
                result.firstOffY = y;
            }
            ++result.pixelsOff;
            result.largestStep = std::max(result.largestStep, step);
        }
    }
    return result;
}
