/*
 * Fits the view's window to the reduced page and turns its offset from the top into one from the
 * bottom. Both functions divide or subtract in whole pixels, and `subsample` must not be zero.
 */
#include "protocol/segment_window.h"

#include <algorithm>

SegmentWindow segmentWindow(int32_t pageWidth, int32_t pageHeight, int32_t subsample,
                            int32_t maxWidth, int32_t maxHeight, int32_t yOffset)
{
    // A nonsensical page size from a hand-made dump must not turn into a
    // negative buffer size.
    int32_t scaledRows = std::max<int32_t>(0, pageHeight / subsample);
    int32_t scaledColumns = std::max<int32_t>(0, pageWidth / subsample);

    SegmentWindow window;
    if (maxHeight > scaledRows) {
        window.rows = scaledRows;
        window.bottomOffset = 0;
    } else {
        window.rows = maxHeight;
        // With 666 rows, a window of 240 and a yOffset of 100, 326 rows remain below the window;
        // past the page's end the result is held at 0.
        int64_t bottom = int64_t{scaledRows} - window.rows - yOffset;
        window.bottomOffset = bottom < 0 ? 0 : static_cast<int32_t>(bottom);
    }
    window.width = maxWidth <= scaledColumns ? maxWidth : scaledColumns;
    return window;
}

int32_t clampOffset(int32_t offset, int32_t scaled, int32_t window)
{
    int64_t limit = std::max<int64_t>(0, int64_t{scaled} - window);
    if (offset < 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(offset, limit));
}
