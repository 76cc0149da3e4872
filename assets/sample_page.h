#pragma once

#include "raster.h"

// One page of the sample document: a labelled coordinate grid every 100
// pixels, heavier lines every 500, a frame on the page's edge, marks at its
// top and bottom, and the page number large in the middle, so that every
// scroll, page turn and zoom shows at a glance. A colour page lays the grid
// over tinted cells; the others are black on white, for cjb2.

constexpr int kGridStep = 100;

struct SamplePage {
    int number;
    int count;
    int width;
    int height;
    bool colour;

    Raster draw() const;
};
