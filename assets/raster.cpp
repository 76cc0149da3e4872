/*
 * Paints on a row-major array of RGB pixels and clips everything to the picture's edges.
 * Single-pixel work, including the soft corners of rounded rectangles, goes through setPixel,
 * which tests the bounds each time. fillRect instead clips its rectangle once and writes row spans
 * straight into the array, and the vertical gradient is a stack of one-row fills whose colours
 * come from mixColours.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

Raster::Raster(int width, int height, Colour background)
    : width(width), height(height), pixels(static_cast<std::size_t>(width) * height, background)
{
}

Colour Raster::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Colour{0, 0, 0};
    return pixels[static_cast<std::size_t>(y) * width + x];
}

void Raster::setPixel(int x, int y, Colour colour)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    pixels[static_cast<std::size_t>(y) * width + x] = colour;
}

void Raster::blendPixel(int x, int y, Colour colour, double coverage)
{
    if (coverage <= 0)
        return;
    if (coverage >= 1) {
        setPixel(x, y, colour);
        return;
    }
    setPixel(x, y, mixColours(pixel(x, y), colour, coverage));
}

void Raster::fillRect(int x, int y, int rectWidth, int rectHeight, Colour colour)
{
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + rectWidth, width);
    const int bottom = std::min(y + rectHeight, height);
    // std::fill needs an ordered range, so an empty or fully clipped width must stop here; an
    // empty height just makes the loop run zero times.
    if (left >= right)
        return;
    for (int row = top; row < bottom; ++row)
        std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + left,
                  pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + right, colour);
}

void Raster::fillRoundedRect(int x, int y, int rectWidth, int rectHeight, double radius, Colour colour)
{
    // Half the shorter side is the largest radius that fits: a 20 by 10 rectangle asked for 8 gets
    // 5.
    radius = std::clamp(radius, 0.0, std::min(rectWidth, rectHeight) / 2.0);
    for (int row = y; row < y + rectHeight; ++row) {
        for (int column = x; column < x + rectWidth; ++column) {
            // Distance of the pixel centre from the rectangle shrunk by the radius.
            const double px = column + 0.5;
            const double py = row + 0.5;
            const double dx = std::max({x + radius - px, 0.0, px - (x + rectWidth - radius)});
            const double dy = std::max({y + radius - py, 0.0, py - (y + rectHeight - radius)});
            if (dx == 0 && dy == 0) {
                setPixel(column, row, colour);
                continue;
            }
            // Only the corners need the square root.
            const double outside = (dx == 0 || dy == 0 ? std::max(dx, dy) : std::hypot(dx, dy)) - radius;
            // A centre exactly on the edge gets 0.5. With radius 4 the corner pixel has dx = dy =
            // 3.5, so outside is about 0.95 and the pixel stays untouched.
            blendPixel(column, row, colour, std::clamp(0.5 - outside, 0.0, 1.0));
        }
    }
}

void Raster::fillVerticalGradient(int x, int y, int rectWidth, int rectHeight, Colour top, Colour bottom)
{
    for (int row = 0; row < rectHeight; ++row) {
        // A single row would divide zero by zero.
        const double weight = rectHeight > 1 ? static_cast<double>(row) / (rectHeight - 1) : 0.0;
        fillRect(x, y + row, rectWidth, 1, mixColours(top, bottom, weight));
    }
}

Colour mixColours(Colour from, Colour to, double weight)
{
    const auto channel = [weight](std::uint8_t a, std::uint8_t b) {
        // b - a is an int and may be negative: 200 to 100 at weight 0.25 gives 175.
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * weight));
    };
    return Colour{channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}
