#pragma once

// A rectangle of pixels in DjVuLibre's coordinates: x from the left edge,
// y from the bottom edge.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
