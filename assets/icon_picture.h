#pragma once

#include <string>

#include "raster.h"

// The window's icon (display/window_icon.h) drawn from the desktop entry's
// SVG icon, which is plain rectangles: each <rect> in its fill (or its
// group's), scaled from the SVG's view box to kWindowIconSize, with square
// corners, on the key colour. An element it cannot draw is an error, so the
// two icons cannot drift apart unseen.
bool drawIcon(const std::string& svg, Raster& icon, std::string& error);
