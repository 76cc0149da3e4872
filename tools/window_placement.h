#pragma once

#include "tools/pixel_rect.h"

// Where a window asked of the renderer lies on the reduced page: the part
// of it that shows page, and where that part goes in the window's records.
// Everything else of the window is white.
struct WindowPlacement {
    // The reduced page as the viewer counts it: full size / subsample,
    // rounded down. Pixels outside it are white.
    int pageWidth = 0;
    int pageHeight = 0;
    // The page rectangle handed to the library, the one DjVuLibre's own
    // ddjvu -subsample uses: rounded up, then the side that came out
    // relatively larger shortened to keep the page's proportions. Its grid
    // starts at the bottom-left corner, like the viewer's, and it is never
    // smaller than the viewer's page, only by a partial last column or top
    // row larger. With the same rectangle the library renders the same pixels.
    int renderWidth = 0;
    int renderHeight = 0;
    bool showsPage = false;
    PixelRect part;  // valid when showsPage
    int partColumn = 0; // the part's left edge, in pixels from the window's left edge
    int partRow = 0;    // the part's top row, in rows from the window's top row
};

// Pure geometry; `window` is in pixels of the page reduced by `subsample`.
WindowPlacement placeWindow(int fullWidth, int fullHeight, int subsample, const PixelRect& window);
