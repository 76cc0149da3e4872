/*
 * Checks placeWindow with two tables: one for how a requested window is clipped to the page, one
 * for the page sizes it reports. Windows are measured from the page's bottom edge, while the row
 * where the visible part starts is counted from the window's top. Each table row runs under its
 * own trace, so a failure names the case.
 */
#include <gtest/gtest.h>

#include "tools/window_placement.h"

namespace {

// One request and its expected placement. `part` is the visible piece in page coordinates;
// `partColumn` and `partRow` say where it lands inside the window. A window past the top edge
// therefore has blank rows first: with y = 400 and height 240 on a page 495 high, 95 rows remain
// and the part starts at row 240 - 95 = 145.
struct Case {
    const char* what;
    int fullWidth, fullHeight, subsample;
    PixelRect window;
    bool showsPage;
    PixelRect part;
    int partColumn, partRow;
};

// 999 x 990 at subsample 2 is 499 x 495 for the viewer.
const Case cases[] = {
    {"inside", 999, 990, 2, {100, 255, 320, 240}, true, {100, 255, 320, 240}, 0, 0},
    {"at the bottom edge", 999, 990, 2, {100, 0, 320, 240}, true, {100, 0, 320, 240}, 0, 0},
    {"at the top edge", 999, 990, 2, {0, 255, 320, 240}, true, {0, 255, 320, 240}, 0, 0},
    {"past the right edge", 999, 990, 2, {300, 10, 320, 240}, true, {300, 10, 199, 240}, 0, 0},
    {"past the top edge", 999, 990, 2, {0, 400, 320, 240}, true, {0, 400, 320, 95}, 0, 145},
    {"past both", 999, 990, 2, {400, 400, 320, 240}, true, {400, 400, 99, 95}, 0, 145},
    {"larger than the page", 99, 90, 1, {0, 0, 320, 240}, true, {0, 0, 99, 90}, 0, 150},
    {"right of the page", 999, 990, 2, {499, 0, 10, 10}, false, {}, 0, 0},
    {"above the page", 999, 990, 2, {0, 495, 10, 10}, false, {}, 0, 0},
    {"far away", 999, 990, 12, {65535, 65535, 65535, 65535}, false, {}, 0, 0},
    {"page smaller than the subsample", 5, 5, 12, {0, 0, 1, 1}, false, {}, 0, 0},
    {"no page", 0, 0, 1, {0, 0, 10, 10}, false, {}, 0, 0},
};

TEST(WindowPlacement, ClipsTheWindowToThePageTheViewerCounts)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPlacement placement = placeWindow(c.fullWidth, c.fullHeight, c.subsample, c.window);
        // A mismatch here ends the whole test, since the remaining fields mean something only when
        // the page shows.
        ASSERT_EQ(placement.showsPage, c.showsPage);
        // The part and offsets in such rows are fillers and are not compared.
        if (!c.showsPage)
            continue;
        EXPECT_EQ(placement.part.x, c.part.x);
        EXPECT_EQ(placement.part.y, c.part.y);
        EXPECT_EQ(placement.part.width, c.part.width);
        EXPECT_EQ(placement.part.height, c.part.height);
        EXPECT_EQ(placement.partColumn, c.partColumn);
        EXPECT_EQ(placement.partRow, c.partRow);
    }
}

// The library's sizes are those DjVuLibre's ddjvu -subsample writes.
TEST(WindowPlacement, PageSizesForTheViewerAndForTheLibrary)
{
    // The viewer's size is the full size divided by the subsample, rounded down; the library's is
    // equal or one larger in each direction. It is not plain rounding to nearest: 157 at 12 is 13
    // for the viewer but 14 for the library.
    struct Size {
        int width, height, subsample;
        int viewerWidth, viewerHeight, libraryWidth, libraryHeight;
    };
    const Size sizes[] = {
        {157, 111, 2, 78, 55, 79, 55},       {157, 111, 3, 52, 37, 52, 37},     {157, 111, 12, 13, 9, 14, 9},
        {301, 203, 3, 100, 67, 100, 68},     {301, 203, 4, 75, 50, 75, 51},     {203, 301, 3, 67, 100, 68, 100},
        {2550, 3300, 12, 212, 275, 212, 275}, {3400, 4400, 7, 485, 628, 486, 628}, {999, 990, 2, 499, 495, 499, 495},
        {11, 5, 12, 0, 0, 1, 0},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " + std::to_string(s.subsample));
        // The window is arbitrary, as only the page sizes are checked, even in the last row where
        // the viewer's page is 0 x 0.
        WindowPlacement placement = placeWindow(s.width, s.height, s.subsample, {0, 0, 1, 1});
        EXPECT_EQ(placement.pageWidth, s.viewerWidth);
        EXPECT_EQ(placement.pageHeight, s.viewerHeight);
        EXPECT_EQ(placement.renderWidth, s.libraryWidth);
        EXPECT_EQ(placement.renderHeight, s.libraryHeight);
    }
}

} // namespace
