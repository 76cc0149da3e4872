#pragma once

#include <string>

#include "raster.h"

// Large anti-aliased glyphs built from round-capped strokes: the digits of the
// digit sheet and of the sample pages, and the letters of the splash title.
// Holds 0 to 9 and the lower-case letters d, j, u and v; other characters
// advance like a digit and draw nothing.
//
// Sizes are in pixels: capHeight from the top of a digit to the baseline,
// measured on the strokes' centre lines, so the ink reaches strokeWidth / 2
// beyond it on every side.

struct StrokeText {
    std::string text;
    double capHeight;
    double strokeWidth;

    // Width of the whole text on the centre lines; the ink is strokeWidth wider.
    double width() const;
    // Draws with the centre-line box's top-left corner at (x, top). A halo
    // above zero widens every stroke by that many pixels on each side.
    void draw(Raster& raster, double x, double top, Colour colour, double halo = 0) const;
};
