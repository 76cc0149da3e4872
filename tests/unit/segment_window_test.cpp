/*
 * Checks the arithmetic that turns a page size, a subsample and a scroll offset into the part of
 * the page to render, and the byte length of its rows.
 */
#include <gtest/gtest.h>

#include "protocol/render_request.h"
#include "protocol/segment_window.h"

TEST(SegmentWindow, FitsTheScreenAndCountsFromTheBottom)
{
    struct Case {
        const char* name;
        int32_t pageWidth, pageHeight, subsample, yOffset;
        SegmentWindow expected;
        uint64_t pitch; // of the window's records
    };
    // Sizes divide rounding down, the window is cut to 320 x 240, and the offset from the bottom
    // is height - rows - yOffset, never below 0. For 2550 x 3300 at 12 that is 212 x 275 and 275 -
    // 240 - 35 = 0. The INT32_MAX case also guards against overflow on the way.
    const Case cases[] = {
        // 999 x 990 at 2 is 499 x 495: 240 rows, 495 - 240 - 0 above the bottom.
        {"top of a reduced page", 999, 990, 2, 0, {240, 320, 255}, 960},
        {"window at the bottom", 999, 990, 2, 255, {240, 320, 0}, 960},
        {"shorter than the window: all rows", 999, 400, 2, 50, {200, 320, 0}, 960},
        {"height equal to the window", 640, 480, 2, 0, {240, 320, 0}, 960},
        {"narrower than the window", 500, 2000, 2, 0, {240, 250, 760}, 750},
        {"subsample 12", 2550, 3300, 12, 35, {240, 212, 0}, 636},
        {"offset past the bottom clamps at 0", 999, 990, 1, 5000, {240, 320, 0}, 960},
        {"empty page", 0, 0, 1, 0, {0, 0, 0}, 0},
        {"negative page", -50, -80, 3, 0, {0, 0, 0}, 0},
        {"huge page", 32767, 32767, 1, 0, {240, 320, 32527}, 960},
        {"largest numbers", INT32_MAX, INT32_MAX, 1, 0, {240, 320, INT32_MAX - 240}, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentWindow w = segmentWindow(c.pageWidth, c.pageHeight, c.subsample, 320, 240, c.yOffset);
        EXPECT_EQ(w.rows, c.expected.rows);
        EXPECT_EQ(w.width, c.expected.width);
        EXPECT_EQ(w.bottomOffset, c.expected.bottomOffset);
        // A row takes three bytes per pixel, so a width of 250 gives 750.
        EXPECT_EQ(recordPitch(w.width), c.pitch);
    }
}
