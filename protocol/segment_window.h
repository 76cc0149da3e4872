#pragma once

#include <cstdint>

// The window of a page that one render asks for, in pixels of the page
// reduced by the subsample: at most maxWidth x maxHeight, the whole height
// when the reduced page is shorter. The renderer counts the window's lower
// edge from the page's bottom (`bottomOffset`); the view counts y from the top.
struct SegmentWindow {
    int32_t rows;
    int32_t width;
    int32_t bottomOffset;
};

// A page size that is zero or negative yields an empty window.
SegmentWindow segmentWindow(int32_t pageWidth, int32_t pageHeight, int32_t subsample,
                            int32_t maxWidth, int32_t maxHeight, int32_t yOffset);

// The largest offset at which a window of `window` pixels still lies on a
// reduced page of `scaled` pixels: never below 0. The view clamps its
// offsets so; the decoder foresees the view's next window by it.
int32_t clampOffset(int32_t offset, int32_t scaled, int32_t window);
