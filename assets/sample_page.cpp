/*
 * Composes a page from back to front on one raster, so each layer covers what lies under it:
 * tinted cells on colour pages, grid lines with small labels, coordinate plates, the frame, the
 * two marks, and last the page number with its caption. The order of the calls in draw() therefore
 * decides what stays legible. Type sizes and the central block are derived from the page's width
 * and height, while the grid, its labels and the frame keep fixed pixel sizes.
 */
#include "sample_page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bitmap_font.h"
#include "stroke_font.h"

namespace {

const Colour white{255, 255, 255};
const Colour black{0, 0, 0};
const Colour colourInk{20, 30, 90};
const Colour colourNumber{170, 20, 40};

constexpr int kMajorEvery = 5; // every fifth grid line is heavy
constexpr int kFrameWidth = 8;
constexpr int kLabelScale = 2;

// A light tint that turns once round the colour wheel across the page and
// darkens a little downwards, so each region of the colour page is told apart.
Colour cellTint(const SamplePage& page, int column, int row)
{
    // Rounded up so that a cell cut off by the edge counts too: a width of 250 has 3 columns. This
    // keeps hue below 6.
    const int columns = (page.width + kGridStep - 1) / kGridStep;
    const int rows = (page.height + kGridStep - 1) / kGridStep;
    const double hue = 6.0 * column / columns;
    // Runs from 0.92 in the first row to 0.70 in the last; the max avoids dividing by zero on a
    // page with one row.
    const double lightness = 0.92 - 0.22 * row / std::max(rows - 1, 1);
    const double f = hue - std::floor(hue);
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue) % 6) {
    case 0: r = 1, g = f, b = 0; break;
    case 1: r = 1 - f, g = 1, b = 0; break;
    case 2: r = 0, g = 1, b = f; break;
    case 3: r = 0, g = 1 - f, b = 1; break;
    case 4: r = f, g = 0, b = 1; break;
    default: r = 1, g = 0, b = 1 - f; break;
    }
    const auto channel = [lightness](double c) {
        // The 0.55 floor keeps the tint pale: in the top row a channel runs from 129 at c = 0 to
        // 235 at c = 1.
        return static_cast<std::uint8_t>(std::lround(255 * lightness * (0.55 + 0.45 * c)));
    };
    return Colour{channel(r), channel(g), channel(b)};
}

void drawGrid(Raster& raster, const SamplePage& page, Colour ink)
{
    for (int x = 0; x < page.width; x += kGridStep) {
        const int thickness = (x / kGridStep) % kMajorEvery == 0 ? 6 : 2;
        // Lines are centred on their coordinate, so the heavy one at 500 covers 497 to 502. The
        // line at 0 starts at -3 and loses its first half to clipping.
        raster.fillRect(x - thickness / 2, 0, thickness, page.height, ink);
    }
    for (int y = 0; y < page.height; y += kGridStep) {
        const int thickness = (y / kGridStep) % kMajorEvery == 0 ? 6 : 2;
        raster.fillRect(0, y - thickness / 2, page.width, thickness, ink);
    }
    const int lineHeight = (kFontLineHeight + 2) * kLabelScale;
    for (int y = 0; y < page.height; y += kGridStep) {
        for (int x = 0; x < page.width; x += kGridStep) {
            // The first column and row move in by the frame's width, because the frame is painted
            // later and would cover part of the margin.
            const int left = x + 8 + (x == 0 ? kFrameWidth : 0);
            const int top = y + 8 + (y == 0 ? kFrameWidth : 0);
            drawBitmapText(raster, left, top, "p" + std::to_string(page.number), ink, kLabelScale);
            drawBitmapText(raster, left, top + lineHeight, "x" + std::to_string(x), ink, kLabelScale);
            drawBitmapText(raster, left, top + 2 * lineHeight, "y" + std::to_string(y), ink, kLabelScale);
        }
    }
}

// Text on a white plate with its top-left corner at (left, top).
void drawPlate(Raster& raster, int left, int top, const std::string& text, int scale, Colour ink)
{
    const int padding = 3 * scale;
    raster.fillRoundedRect(left - padding, top - padding, bitmapTextWidth(text, scale) + 2 * padding,
                           kFontCapHeight * scale + 2 * padding, 2 * scale, white);
    drawBitmapText(raster, left, top, text, ink, scale);
}

void drawCentredPlate(Raster& raster, int centreX, int top, const std::string& text, int scale, Colour ink)
{
    drawPlate(raster, centreX - bitmapTextWidth(text, scale) / 2, top, text, scale, ink);
}

// Coordinates in large type where the heavy lines cross, legible when zoomed
// out; the top row is left to the top mark.
void drawMajorLabels(Raster& raster, const SamplePage& page, Colour ink)
{
    const int scale = 4;
    const int major = kMajorEvery * kGridStep;
    for (int y = major; y < page.height; y += major) {
        for (int x = 0; x < page.width; x += major) {
            const std::string text = std::to_string(x) + "," + std::to_string(y);
            const int width = bitmapTextWidth(text, scale);
            // The margin of 4 * scale is one scale more than the plate's padding, so a plate
            // pushed in from the side stays 4 pixels clear of the frame. std::clamp needs ordered
            // bounds, so the page must be at least 48 pixels wider than the text.
            const int left = std::clamp(x - width / 2, kFrameWidth + 4 * scale,
                                        page.width - kFrameWidth - 4 * scale - width);
            drawPlate(raster, left, y - kFontCapHeight * scale / 2, text, scale, ink);
        }
    }
}

} // namespace

Raster SamplePage::draw() const
{
    Raster raster(width, height, white);
    const Colour ink = colour ? colourInk : black;
    if (colour)
        for (int row = 0; row * kGridStep < height; ++row)
            for (int column = 0; column * kGridStep < width; ++column)
                raster.fillRect(column * kGridStep, row * kGridStep, kGridStep, kGridStep,
                                cellTint(*this, column, row));
    drawGrid(raster, *this, ink);
    drawMajorLabels(raster, *this, ink);

    // The frame shows where the page ends when the window reaches an edge.
    raster.fillRect(0, 0, width, kFrameWidth, ink);
    raster.fillRect(0, height - kFrameWidth, width, kFrameWidth, ink);
    raster.fillRect(0, 0, kFrameWidth, height, ink);
    raster.fillRect(width - kFrameWidth, 0, kFrameWidth, height, ink);

    const std::string numberText = std::to_string(number);
    // The scale stays at 2 until the shorter side reaches 900, where it becomes 3.
    const int markScale = std::max(2, std::min(width, height) / 300);
    // The lower edge of the top mark's plate: 4 units down to the text, the text itself, then 3
    // units of plate padding. A change to the padding in drawPlate must be followed here.
    const int topMarkBottom = kFrameWidth + (4 + kFontCapHeight + 3) * markScale;
    const int bottomMarkTop = height - topMarkBottom;
    drawCentredPlate(raster, width / 2, kFrameWidth + 4 * markScale, "top of page " + numberText, markScale,
                     ink);
    drawCentredPlate(raster, width / 2, bottomMarkTop + 3 * markScale, "bottom of page " + numberText,
                     markScale, ink);

    // The page number with a white halo that clears the grid around it, and
    // "page N of M" below it, together centred between the two marks.
    const double capHeight = 0.42 * std::min(height, width * 4 / 3);
    const StrokeText big{numberText, capHeight, capHeight / 8};
    const double halo = big.strokeWidth * 0.6;
    const int captionScale = std::max(3, std::min(width, height) / 160);
    // From the number's baseline to the top of the caption text: half a stroke, the halo, then 4
    // units, of which the caption's plate takes 3.
    const double gap = big.strokeWidth / 2 + halo + 4 * captionScale;
    const double blockHeight = capHeight + gap + kFontCapHeight * captionScale;
    const double left = (width - big.width()) / 2;
    const double top = (topMarkBottom + bottomMarkTop - blockHeight) / 2;
    // The halo goes first; drawn second, its wider white strokes would cover the number.
    big.draw(raster, left, top, white, halo);
    big.draw(raster, left, top, colour ? colourNumber : black);
    drawCentredPlate(raster, width / 2, static_cast<int>(top + capHeight + gap),
                     "page " + numberText + " of " + std::to_string(count), captionScale, ink);
    return raster;
}
