// The decoder's kept rows, regions and windows with a stand-in for the
// library: every window served is the window rendered alone or, where rows
// depend on the rectangle rendered, cut from the regions rendered whole,
// whatever came before; only rows not kept are rendered; the work ahead
// renders the next press's rows in strips, or its regions whole, and stops;
// the memory stays bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "protocol/render_request.h"
#include "protocol/screen_size.h"
#include "protocol/segment_window.h"
#include "tools/kept_rows.h"

namespace {

// Rows that say where they are: every byte of a record depends on the
// page, the subsample, the column and the row; on a page with a wavelet
// background or colours also on the rectangle rendered, as the library's may.
struct StandIn {
    int page = 1;
    int subsample = 1;
    bool dependsOnTheRectangle = false;
    long rowsRendered = 0;
    std::vector<PixelRect> bands;
    std::vector<int> bandSubsamples;

    KeptRows::Render render()
    {
        return [this](int subsample, const PixelRect& band, unsigned char* records) {
            size_t pitch = recordPitch(band.width);
            for (int row = 0; row < band.height; ++row) {
                int y = band.y + band.height - 1 - row;
                int rectangle = dependsOnTheRectangle ? band.y * 3 + band.height * 5 : 0;
                for (size_t at = 0; at < pitch; ++at)
                    records[row * pitch + at] =
                        static_cast<unsigned char>(page * 31 + subsample * 17 + (band.x + at) * 7 + y * 13 + rectangle);
            }
            rowsRendered += band.height;
            bands.push_back(band);
            bandSubsamples.push_back(subsample);
        };
    }

    // Call after show(), which sets the page and subsample.
    std::string alone(const PixelRect& window)
    {
        std::vector<unsigned char> records(recordPitch(window.width) * window.height);
        StandIn copy = *this;
        copy.render()(subsample, window, records.data());
        return std::string(records.begin(), records.end());
    }

    // The window cut from the regions it lies in, each rendered whole;
    // empty when it lies in none.
    std::string fromRegions(const HeldRegions::Page& page, const PixelRect& window)
    {
        std::vector<HeldRegions::Cell> cells = HeldRegions::cellsOf(page, window);
        if (cells.empty())
            return "";
        size_t pitch = recordPitch(window.width);
        std::vector<unsigned char> records(pitch * window.height);
        StandIn copy = *this;
        for (const HeldRegions::Cell& cell : cells) {
            // Rendered with its margin; only its own rows are cut from.
            PixelRect rect = cell.rect(), around = cell.renderedRect();
            std::vector<unsigned char> rendered(recordPitch(around.width) * around.height);
            copy.render()(page.subsample, around, rendered.data());
            for (int y = std::max(window.y, rect.y); y < std::min(window.y + window.height, rect.y + rect.height); ++y)
                cutRecord(rendered.data() + (around.y + around.height - 1 - y) * recordPitch(around.width),
                          window.x - around.x, window.width, records.data() + (window.y + window.height - 1 - y) * pitch);
        }
        return std::string(records.begin(), records.end());
    }
};

struct Reader {
    KeptRows kept;
    StandIn library;
    KeptRows::View view{1, 1, 2550, 3300, true, 2550, 3300};

    HeldRegions::Page page() const { return {view.page, view.subsample, view.pageWidth, view.pageHeight}; }
    // At a subsample, the view's page reduced by it.
    void zoomTo(int subsample)
    {
        view.subsample = subsample;
        view.pageWidth = view.fullWidth / subsample;
        view.pageHeight = view.fullHeight / subsample;
    }
    // What the window served must be: rendered alone, or on a page held in
    // regions, cut from them.
    bool servedRight(const std::string& served, const PixelRect& window)
    {
        return served == library.alone(window) || (!view.textOnly && served == library.fromRegions(page(), window));
    }

    std::string show(const PixelRect& window)
    {
        library.page = view.page;
        library.subsample = view.subsample;
        library.dependsOnTheRectangle = !view.textOnly;
        std::vector<unsigned char> records(recordPitch(window.width) * window.height, 0xEE);
        kept.serve(view, window, library.render(), records.data());
        return std::string(records.begin(), records.end());
    }
    // Works ahead until it is done; the strips it took.
    int idle()
    {
        int strips = 0;
        while (kept.workAhead(library.render())) {
            ++strips;
            // Ahead of one press there are at most two coarse steps and a column.
            EXPECT_LT(strips, 40) << "the work ahead does not end";
            if (strips >= 40)
                break;
        }
        return strips;
    }
};

PixelRect at(int x, int y)
{
    return {x, y, kScreenWidth, kScreenHeight};
}

// A reader who showed `before`, then `now`, and the window expected next.
struct NextWindowCase {
    const char* what;
    PixelRect before, now, next;
};

TEST(KeptRowsTest, ANewWindowRendersOnlyItsNewRows)
{
    Reader reader;
    const int top = 3300 - kScreenHeight;
    struct Step {
        PixelRect window;
        long rowsRendered;
        const char* what;
    };
    const Step steps[] = {
        {at(930, top), kScreenHeight, "the first window"},
        {at(930, top), 0, "the same again"},
        {at(930, top - kFineStep), kFineStep, "a fine step down"},
        {at(930, top - kFineStep - kCoarseVerticalStep), kCoarseVerticalStep, "a coarse step down"},
        {at(930, top - kFineStep), 0, "back up a coarse step"},
        {at(930 + kCoarseHorizontalStep, top - kFineStep), kScreenHeight, "a step to the right"},
        {at(930, top - kFineStep), 0, "back left: its column is kept"},
        {at(930, 0), kScreenHeight, "far away in the column"},
    };
    for (const Step& step : steps) {
        long before = reader.library.rowsRendered;
        std::string served = reader.show(step.window);
        EXPECT_TRUE(served == reader.library.alone(step.window)) << step.what;
        EXPECT_EQ(reader.library.rowsRendered - before, step.rowsRendered) << step.what;
    }
}

// A column's rows of a page are read again only on that page: turning to
// another gives their room back, most of all to a scanned page's regions;
// the page's columns at another subsample stay for the zoom back.
TEST(KeptRowsTest, ColumnsOfAPageLeftGoAndTheZoomBackKeepsItsOwn)
{
    Reader reader;
    const int top = 3300 - kScreenHeight;
    reader.show(at(0, top));
    reader.show(at(kCoarseHorizontalStep, top));
    ASSERT_EQ(reader.kept.columns().size(), 2u);
    reader.zoomTo(2);
    reader.show(at(0, 1650 - kScreenHeight));
    EXPECT_EQ(reader.kept.columns().size(), 2u) << "the zoomed view has a column of its own, one of s1 stays";
    reader.zoomTo(1);
    long before = reader.library.rowsRendered;
    std::string served = reader.show(at(kCoarseHorizontalStep, top));
    EXPECT_TRUE(served == reader.library.alone(at(kCoarseHorizontalStep, top)));
    EXPECT_EQ(reader.library.rowsRendered, before) << "the zoom back is served from its column";

    reader.view.page = 2;
    reader.view.textOnly = false;
    const size_t held = reader.kept.bytesHeld();
    served = reader.show(at(0, top));
    EXPECT_TRUE(reader.servedRight(served, at(0, top)));
    EXPECT_TRUE(reader.kept.columns().empty());
    EXPECT_LE(reader.kept.bytesHeld() + 2 * KeptRows::kColumnBytes, held + KeptRows::kWindowBytes);
    reader.view.page = 1;
    reader.view.textOnly = true;
    before = reader.library.rowsRendered;
    served = reader.show(at(0, top));
    EXPECT_TRUE(served == reader.library.alone(at(0, top)));
    EXPECT_EQ(reader.library.rowsRendered - before, kScreenHeight) << "back on the page, its rows are rendered again";
}

TEST(KeptRowsTest, WhenIdleItRendersTheNextPressInTheDirectionOfTravel)
{
    const int top = 3300 - kScreenHeight;
    const NextWindowCase cases[] = {
        {"down", at(930, top), at(930, top - kCoarseVerticalStep), at(930, top - 2 * kCoarseVerticalStep)},
        {"up", at(930, 1000), at(930, 1000 + kCoarseVerticalStep), at(930, 1000 + 2 * kCoarseVerticalStep)},
        {"down by fine steps", at(930, 2000), at(930, 2000 - kFineStep), at(930, 2000 - kFineStep - kCoarseVerticalStep)},
        {"right", at(620, 500), at(930, 500), at(1240, 500)},
        {"left", at(1240, 500), at(930, 500), at(620, 500)},
        {"right, to the clamped last column", at(1860, 500), at(2170, 500), at(2550 - kScreenWidth, 500)},
        {"down, to the page's bottom", at(930, 300), at(930, 100), at(930, 0)},
        {"a jump to the page's top, then down", at(930, 100), at(930, top), at(930, top - kCoarseVerticalStep)},
        {"down, then back up", at(930, 2000), at(930, 2000 - kCoarseVerticalStep), at(930, 2000)},
    };
    for (const NextWindowCase& c : cases) {
        Reader reader;
        reader.show(c.before);
        reader.show(c.now);
        size_t servedBands = reader.library.bands.size();
        int strips = reader.idle();
        EXPECT_GT(strips, 0) << c.what;
        for (size_t i = servedBands; i < reader.library.bands.size(); ++i)
            EXPECT_LE(reader.library.bands[i].height, KeptRows::kAheadStripRows) << c.what;
        EXPECT_EQ(reader.idle(), 0) << c.what << ": it stops once done";
        long before = reader.library.rowsRendered;
        std::string served = reader.show(c.next);
        EXPECT_TRUE(served == reader.library.alone(c.next)) << c.what;
        EXPECT_EQ(reader.library.rowsRendered, before) << c.what << ": the next press renders nothing";
    }
}

// A scanned page, whose rows depend on the rectangle rendered: the regions
// of the likely next windows rendered ahead, each whole (a cell of the
// grid: the window's column at s1, the page's width coarser), and the next
// window cut from them; a window not foreseen rendered alone.
TEST(KeptRowsTest, WhereRowsDependOnTheRectangleRegionsAreRenderedAheadAndWindowsCutFromThem)
{
    const int top = 3300 - kScreenHeight;
    struct Case {
        const char* what;
        int subsample;
        PixelRect before, now, next;
        int nextSubsample; // 0: the same
        bool renderedAhead;
    };
    const Case cases[] = {
        {"down a coarse step again", 1, at(930, top), at(930, top - kCoarseVerticalStep),
         at(930, top - 2 * kCoarseVerticalStep), 0, true},
        {"a fine step again", 1, at(930, 2000), at(930, 2000 - kFineStep), at(930, 2000 - 2 * kFineStep), 0, true},
        {"a coarse step after fine ones", 1, at(930, 2000), at(930, 2000 - kFineStep),
         at(930, 2000 - kFineStep - kCoarseVerticalStep), 0, true},
        {"a fine step back up", 1, at(930, 2000), at(930, 2000 - kCoarseVerticalStep),
         at(930, 2000 - kCoarseVerticalStep + kFineStep), 0, true},
        {"back up: the window shown before, kept whole", 1, at(930, 2000), at(930, 2000 - kCoarseVerticalStep),
         at(930, 2000), 0, false},
        {"the next column", 1, at(620, 500), at(930, 500), at(1240, 500), 0, true},
        {"a fine step sideways at s1: not foreseen", 1, at(620, 500), at(930, 500), at(930 + kFineStep, 500), 0,
         false},
        {"a fine step sideways at s2: the page's width is held", 2, at(300, 500), at(300, 500 - kFineStep),
         at(300 + kFineStep, 500 - kFineStep), 0, true},
        {"after a jump, a coarse step down", 1, at(100, 1000), at(930, 2000), at(930, 2000 - kCoarseVerticalStep), 0,
         true},
        // The view keeps its offsets from the page's top left: 1290 rows
        // down at s1 and at s2; 295 at s4 and at s3.
        {"a zoom out, from s1", 1, at(930, 2000), at(930, 2000 - kCoarseVerticalStep), at(930, 1650 - 240 - 1290), 2,
         true},
        {"a zoom in, to s3 from s4", 4, at(100, 300), at(100, 300 - kFineStep), at(100, 1100 - 240 - 295), 3, true},
    };
    for (const Case& c : cases) {
        Reader reader;
        reader.view.textOnly = false;
        reader.zoomTo(c.subsample);
        reader.show(c.before);
        reader.show(c.now);
        size_t servedBands = reader.library.bands.size();
        int regions = reader.idle();
        EXPECT_GT(regions, 0) << c.what;
        for (size_t i = servedBands; i < reader.library.bands.size(); ++i) {
            const PixelRect& band = reader.library.bands[i];
            int subsample = reader.library.bandSubsamples[i];
            int pageWidth = reader.view.fullWidth / subsample, pageHeight = reader.view.fullHeight / subsample;
            // A cell of the grid, rendered with its margin: as wide as the
            // page coarser, as the window's column at s1.
            HeldRegions::Cell cell;
            cell.page = {reader.view.page, subsample, pageWidth, pageHeight};
            cell.width = subsample > 1 ? pageWidth : kScreenWidth;
            bool onTheGrid = false;
            int rows = HeldRegions::cellRows(cell.page);
            for (cell.index = 0; !onTheGrid && cell.index * rows < pageHeight; ++cell.index)
                for (int x : {band.x, band.x + HeldRegions::marginOf(cell.page)}) {
                    cell.x = subsample > 1 ? 0 : x;
                    PixelRect around = cell.renderedRect();
                    onTheGrid = onTheGrid || (around.x == band.x && around.y == band.y &&
                                              around.width == band.width && around.height == band.height);
                }
            EXPECT_TRUE(onTheGrid) << c.what << ": cells of the grid only, " << band.x << "," << band.y << " "
                                   << band.width << "x" << band.height;
        }
        EXPECT_LE(reader.kept.regions().bytesHeld(), HeldRegions::kMostBytes) << c.what;
        if (c.nextSubsample != 0)
            reader.zoomTo(c.nextSubsample);
        PixelRect next = c.next;
        next.x = clampOffset(next.x, reader.view.pageWidth, kScreenWidth);
        next.y = clampOffset(next.y, reader.view.pageHeight, kScreenHeight);
        long before = reader.library.rowsRendered;
        std::string served = reader.show(next);
        if (c.renderedAhead) {
            EXPECT_TRUE(served == reader.library.fromRegions(reader.page(), next)) << c.what;
            EXPECT_EQ(reader.library.rowsRendered, before) << c.what << ": the next press renders nothing";
        } else {
            // Rendered alone: now, or before when it was shown before.
            bool shownBefore = next.x == c.before.x && next.y == c.before.y;
            EXPECT_TRUE(served == reader.library.alone(next)) << c.what;
            EXPECT_EQ(reader.library.rowsRendered - before, shownBefore ? 0 : kScreenHeight) << c.what;
        }
    }
}

// Where the cells of the window the next press most likely shows take many
// times its pixels (a full-width cell at s2, the whole page at s3), that
// window is rendered alone ahead first and kept whole: the press shows it
// as a request would have rendered it, rendering nothing. Once its cells are
// held too they serve it, cut, and the window rendered alone goes.
TEST(KeptRowsTest, WhereCellsTakeLongTheNextWindowIsRenderedAloneFirst)
{
    const int top = 3300 - kScreenHeight;
    struct Case {
        const char* what;
        int subsample;
        PixelRect before, now, next;
        bool aloneFirst;
    };
    const Case cases[] = {
        {"s2, a coarse step down again", 2, at(300, 1650 - 240), at(300, 1650 - 240 - kCoarseVerticalStep),
         at(300, 1650 - 240 - 2 * kCoarseVerticalStep), true},
        {"s1, where a cell is the window's column: none", 1, at(930, top), at(930, top - kCoarseVerticalStep),
         at(930, top - 2 * kCoarseVerticalStep), false},
        {"s3, a coarse step down again: the whole page", 3, at(100, 1100 - 240),
         at(100, 1100 - 240 - kCoarseVerticalStep), at(100, 1100 - 240 - 2 * kCoarseVerticalStep), true},
    };
    // A reader on a scanned page who showed two windows.
    auto after = [](const Case& c, Reader& reader) {
        reader.view.textOnly = false;
        reader.zoomTo(c.subsample);
        reader.show(c.before);
        reader.show(c.now);
    };
    for (const Case& c : cases) {
        Reader reader;
        after(c, reader);
        HeldRegions::Likely next;
        ASSERT_EQ(reader.kept.nextWindowAhead(next), c.aloneFirst) << c.what;
        if (!c.aloneFirst)
            continue;
        PixelRect expected = c.next;
        expected.x = clampOffset(expected.x, reader.view.pageWidth, kScreenWidth);
        expected.y = clampOffset(expected.y, reader.view.pageHeight, kScreenHeight);
        EXPECT_EQ(next.page.subsample, reader.view.subsample) << c.what;
        EXPECT_EQ(next.window.x, expected.x) << c.what;
        EXPECT_EQ(next.window.y, expected.y) << c.what;
        // Rendered alone (by the worker, in the decoder) and taken in.
        reader.library.subsample = reader.view.subsample;
        std::string alone = reader.library.alone(next.window);
        RecordBuffer records;
        records.resize(alone.size());
        std::copy(alone.begin(), alone.end(), records.data());
        reader.kept.adoptWindowAhead(next, records);
        EXPECT_FALSE(reader.kept.nextWindowAhead(next)) << c.what << ": kept, not rendered again";
        long before = reader.library.rowsRendered;
        EXPECT_TRUE(reader.show(expected) == alone) << c.what;
        EXPECT_EQ(reader.library.rowsRendered, before) << c.what << ": the press renders nothing";

        // Shown once, it stays as shown; a window rendered alone ahead that
        // was never shown gives way to cells held for it.
        Reader later;
        after(c, later);
        ASSERT_TRUE(later.kept.nextWindowAhead(next)) << c.what;
        later.kept.adoptWindowAhead(next, records);
        later.idle();
        std::string cut = later.library.fromRegions(later.page(), expected);
        ASSERT_FALSE(cut.empty()) << c.what;
        EXPECT_TRUE(later.show(expected) == cut) << c.what;
        EXPECT_TRUE(later.show(expected) == cut) << c.what << ": asked again, the same";
    }
}

// Whole windows of one origin and other sizes are other windows: a fifth
// one makes room by dropping the least recent of the others, never the
// one shown, and each is served exactly as rendered alone.
// The window rendered alone ahead follows a reader's way through a page
// zoomed in, column by column up and down: at a column's end the next
// column; come sideways to the top or bottom, the step away from it; after
// a coarse step cut short by the page's edge, a whole one.
TEST(KeptRowsTest, TheWindowAheadFollowsTheReaderAtThePagesEdges)
{
    // At s2 the page is 1275 x 1650; rectangles count rows from the bottom.
    const int top = 1650 - kScreenHeight;
    const NextWindowCase cases[] = {
        {"up to the top of a column: the next column", at(310, top - kCoarseVerticalStep), at(310, top),
         at(310 + kCoarseHorizontalStep, top)},
        {"down to the bottom of a column: the next column", at(310, kCoarseVerticalStep), at(310, 0),
         at(310 + kCoarseHorizontalStep, 0)},
        {"sideways along the top: down from it", at(310, top), at(310 + kCoarseHorizontalStep, top),
         at(310 + kCoarseHorizontalStep, top - kCoarseVerticalStep)},
        {"sideways along the bottom: up from it", at(310, 0), at(310 + kCoarseHorizontalStep, 0),
         at(310 + kCoarseHorizontalStep, kCoarseVerticalStep)},
        {"a coarse step up cut short by the bottom: a whole one", at(310, 0), at(310, 30),
         at(310, 30 + kCoarseVerticalStep)},
        {"a fine step stays a fine step", at(310, 500), at(310, 500 - kFineStep), at(310, 500 - 2 * kFineStep)},
    };
    for (const NextWindowCase& c : cases) {
        Reader reader;
        reader.view.textOnly = false;
        reader.zoomTo(2);
        reader.show(c.before);
        reader.show(c.now);
        HeldRegions::Likely next;
        ASSERT_TRUE(reader.kept.nextWindowAhead(next)) << c.what;
        EXPECT_EQ(next.window.x, c.next.x) << c.what;
        EXPECT_EQ(next.window.y, c.next.y) << c.what;
    }
}

TEST(KeptRowsTest, WindowsOfOneOriginAndOtherSizesAreKeptApart)
{
    struct Case {
        const char* what;
        std::vector<PixelRect> windows;
        bool idleBetween;
    };
    const Case cases[] = {
        {"five heights at the page's corner",
         {{0, 0, 100, 10}, {0, 0, 100, 20}, {0, 0, 100, 30}, {0, 0, 100, 40}, {0, 0, 100, 50}},
         false},
        {"six heights at the page's corner",
         {{0, 0, 100, 10}, {0, 0, 100, 20}, {0, 0, 100, 30}, {0, 0, 100, 40}, {0, 0, 100, 50}, {0, 0, 100, 60}},
         false},
        {"five widths at one origin",
         {{500, 700, 40, 60}, {500, 700, 80, 60}, {500, 700, 120, 60}, {500, 700, 160, 60}, {500, 700, 200, 60}},
         false},
        {"five sizes with the work ahead between them",
         {{0, 0, 100, 10}, {0, 0, 100, 20}, {0, 0, 100, 30}, {0, 0, 100, 40}, {0, 0, 100, 50}, {0, 0, 100, 10}},
         true},
        {"the screen's window among smaller ones at its origin",
         {at(930, 2000), {930, 2000, 100, 10}, {930, 2000, 100, 20}, {930, 2000, 100, 30}, {930, 2000, 100, 40},
          at(930, 2000)},
         true},
    };
    for (const Case& c : cases) {
        Reader reader;
        reader.view.textOnly = false;
        for (const PixelRect& window : c.windows) {
            if (c.idleBetween)
                reader.idle();
            std::string served = reader.show(window);
            ASSERT_TRUE(reader.servedRight(served, window))
                << c.what << ": " << window.width << "x" << window.height << "+" << window.x << "+" << window.y;
            ASSERT_LE(reader.kept.windows().size(), KeptRows::kMaxWindows) << c.what;
        }
        // Kept: the one shown last and, with no work ahead taking room, the
        // others most recently shown; served again, none is rendered.
        size_t recent = c.idleBetween ? 1 : std::min(c.windows.size(), KeptRows::kMaxWindows);
        for (size_t i = 0; i < recent; ++i) {
            const PixelRect& window = c.windows[c.windows.size() - 1 - i];
            long before = reader.library.rowsRendered;
            std::string again = reader.show(window);
            EXPECT_TRUE(reader.servedRight(again, window)) << c.what;
            EXPECT_EQ(reader.library.rowsRendered, before)
                << c.what << ": the window " << i << " before the last is kept, " << window.width << "x"
                << window.height;
        }
    }
}

TEST(KeptRowsTest, NothingIsKeptWhereTheLibraryWouldDrawTheRowsDifferently)
{
    struct Case {
        int subsample;
        bool textOnly, kept;
    };
    // Text alone: rows at every subsample; anything else: only whole windows.
    const Case cases[] = {{1, true, true}, {2, true, true}, {12, true, true},
                          {1, false, false}, {2, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeptRows::reusable(c.subsample, c.textOnly), c.kept) << "s" << c.subsample << ", " << c.textOnly;
        KeptRows::View view{1, c.subsample, 800, 1000, c.textOnly};
        EXPECT_EQ(KeptRows::keeps(view, at(0, 0)), c.kept);
        EXPECT_EQ(KeptRows::fits(view, at(0, 0)), c.subsample > 0) << "whole windows are kept anyway";
    }
    KeptRows::View text{1, 1, 2550, 3300, true};
    // A window too tall for a column's room beside a coarse step, and odd ones.
    EXPECT_FALSE(KeptRows::keeps(text, PixelRect{0, 0, 320, 720}));
    EXPECT_FALSE(KeptRows::keeps(text, PixelRect{0, 0, 0, 240}));
    EXPECT_FALSE(KeptRows::keeps(text, PixelRect{-1, 0, 320, 240}));
    EXPECT_TRUE(KeptRows::keeps(text, PixelRect{0, 0, 100, 30}));
    KeptRows::View scanned{1, 1, 2550, 3300, false};
    EXPECT_FALSE(KeptRows::fits(scanned, PixelRect{0, 0, 320, 720})) << "larger than a screen";
    EXPECT_TRUE(KeptRows::fits(scanned, PixelRect{0, 0, 320, 240}));
}

TEST(KeptRowsTest, APageOfTextAloneIsToldByItsDump)
{
    struct Case {
        const char* dump;
        bool textOnly;
    };
    const Case cases[] = {
        {"  FORM:DJVU [6131] {p0069.djvu} [P69]\n    INFO [10]         DjVu 2550x3300, v21, 300 dpi, gamma=2.2\n"
         "    INCL [12]         Indirection chunk --> {dict0071.iff}\n    Sjbz [3370]       JB2 bilevel data\n"
         "    TXTz [2703]       Hidden text (text, etc.)\n",
         true},
        {"FORM:DJVU [1]\n  INFO [10] DjVu 1275x1650\n  Sjbz [42] JB2 bilevel data\n  ANTz [9] Page annotation\n", true},
        {"FORM:DJVU [1]\n  INFO [10] DjVu 2550x3300\n  Sjbz [8351] JB2 bilevel data\n"
         "  FGbz [35] JB2 colors data, v0, 2 colors\n  BG44 [1658] IW4 data #1, 72 slices, v1.2 (b&w), 850x1100\n",
         false},
        {"FORM:DJVU [1]\n  INFO [10] DjVu 2550x3300\n  Sjbz [8351] JB2 bilevel data\n  FGbz [35] JB2 colors data\n", false},
        {"FORM:DJVU [1]\n  INFO [10] DjVu 1275x1650\n  Sjbz [42] JB2 bilevel data\n  BGjp [4226] JPEG background\n", false},
        {"FORM:DJVU [1]\n  INFO [10] DjVu 157x111\n  BG44 [87] IW4 data #1, 97 slices, v1.2 (color), 157x111\n", false},
        {"FORM:DJVU [1]\n  INFO [10] DjVu 157x111\n", false}, // no mask: nothing to draw, nothing gained
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptRows::textOnly(c.dump), c.textOnly) << (c.dump ? c.dump : "(null)");
}

TEST(KeptRowsTest, KeptRangesGrowTowardsTheWindowAndDropTheFarSide)
{
    struct Case {
        int low, high, wantedLow, wantedHigh, capacity, newLow, newHigh;
    };
    const Case cases[] = {
        {0, 0, 100, 340, 720, 100, 340},       // nothing kept
        {100, 340, 90, 330, 720, 90, 340},     // overlapping: the union
        {100, 340, 340, 580, 720, 100, 580},   // touching above
        {100, 340, 600, 840, 720, 600, 840},   // apart: only the new
        {100, 820, 820, 1060, 720, 340, 1060}, // up, over the room: the bottom goes
        {100, 820, 0, 240, 720, 0, 720},       // down, over the room: the top goes
    };
    for (const Case& c : cases) {
        int low = -1, high = -1;
        KeptRows::keptRange(c.low, c.high, c.wantedLow, c.wantedHigh, c.capacity, low, high);
        EXPECT_EQ(low, c.newLow) << c.low << ".." << c.high << " + " << c.wantedLow << ".." << c.wantedHigh;
        EXPECT_EQ(high, c.newHigh) << c.low << ".." << c.high << " + " << c.wantedLow << ".." << c.wantedHigh;
    }
}

// A long random walk of presses, zooms and page turns with idle spells:
// every window is the one rendered alone or cut from regions rendered
// whole, and what is kept stays within its room.
TEST(KeptRowsTest, ARandomReadingGetsTheWindowsRenderedAloneOrCutFromRegions)
{
    for (bool textOnly : {true, false}) {
    SCOPED_TRACE(textOnly ? "rows kept" : "regions held");
    Reader reader;
    reader.view.textOnly = textOnly;
    std::mt19937 random(2023);
    int x = 0, y = 3300 - kScreenHeight;
    for (int press = 0; press < 2000; ++press) {
        switch (random() % 9) {
        case 0: y -= kCoarseVerticalStep; break;
        case 1: y += kCoarseVerticalStep; break;
        case 2: y -= kFineStep; break;
        case 3: y += kFineStep; break;
        case 4: x += kCoarseHorizontalStep; break;
        case 5: x -= kCoarseHorizontalStep; break;
        case 6: reader.view.page = 1 + static_cast<int>(random() % 4); break;
        case 7: reader.zoomTo(1 + static_cast<int>(random() % 3)); break;
        default: reader.idle(); break;
        }
        int width = reader.view.pageWidth, height = reader.view.pageHeight;
        // Now and then a window partly off the page, as a request may ask.
        x = random() % 50 == 0 ? width - 100 : clampOffset(x, width, kScreenWidth);
        y = random() % 50 == 0 ? height - 100 : clampOffset(y, height, kScreenHeight);
        PixelRect window = at(x, y);
        std::string served = reader.show(window);
        ASSERT_TRUE(reader.servedRight(served, window))
            << "press " << press << ": page " << reader.view.page << ", s" << reader.view.subsample << ", " << x
            << "+" << y;
        ASSERT_LE(reader.kept.bytesHeld(), KeptRows::kMaxColumns * KeptRows::kColumnBytes +
                                               KeptRows::kMaxWindows * KeptRows::kWindowBytes +
                                               HeldRegions::kMostBytes);
        ASSERT_LE(reader.kept.columns().size(), KeptRows::kMaxColumns);
        ASSERT_LE(reader.kept.windows().size(), KeptRows::kMaxWindows);
    }
    }
}

} // namespace
