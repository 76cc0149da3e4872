#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "protocol/render_request.h"
#include "protocol/screen_size.h"
#include "tools/held_regions.h"
#include "tools/pixel_rect.h"
#include "tools/record_buffer.h"

// What the resident decoder rendered, kept so that the reader's next press
// costs a copy where it can, and what that press will likely show, rendered
// ahead while the decoder is idle.
//
// Where the page's rows come out of the library the same however they are
// grouped into renders (reusable(): pages of text alone),
// rows are kept per column of the page (page, subsample, left edge, width):
// the next window of a column is built from them and only its new rows are
// rendered, and the work ahead renders the next coarse step's rows, or the
// next column after a sideways move, in strips. Elsewhere a window's bytes
// depend on the rectangle rendered, so the page is held in regions, each
// rendered whole (HeldRegions): a window lying in held regions is cut from
// them, any other is rendered alone and kept whole, served again only to a
// request for exactly that window. The regions wanted are those of the
// windows the next press will likely ask for (the same move again, the
// window shown, the coarse steps both ways, the next column, the zoom
// levels beside it), rendered ahead a region at a time.
struct KeptRows {
    // Renders `band` of the page reduced by `subsample` into `records`, one
    // record of pitch(band.width) bytes a row, top row first.
    using Render = std::function<void(int subsample, const PixelRect& band, unsigned char* records)>;

    // The page as the window's rows were asked of it.
    struct View {
        int page = 0;
        int subsample = 0;
        int pageWidth = 0; // reduced, as the viewer counts it
        int pageHeight = 0;
        bool textOnly = false; // its rows come out the same in any band
        // The page's own size, from which the zoom levels beside it follow;
        // 0 when not known (then none is foreseen).
        int fullWidth = 0;
        int fullHeight = 0;
    };

    // Bytes one column keeps at most (three screens of rows); its row count
    // follows from its width.
    static constexpr size_t kColumnBytes = 3 * kScreenHeight * recordPitch(kScreenWidth);
    // Columns kept: the one shown and the one ahead (or the one left).
    static constexpr size_t kMaxColumns = 2;
    // Rows rendered ahead per step, so that a request waits at most one.
    static constexpr int kAheadStripRows = 32;
    // Whole windows kept: the one shown and the ones ahead of it; each of
    // at most kWindowBytes.
    static constexpr size_t kMaxWindows = 4;
    static constexpr size_t kWindowBytes = kScreenHeight * recordPitch(kScreenWidth);

    // True where rows rendered apart are byte for byte the rows of one
    // render: on a page of text alone, whose mask the library draws on the
    // page's own grid. tests/tools/window_rows_test.cpp holds the library
    // to it.
    static bool reusable(int subsample, bool textOnly);
    // True when every chunk of the page that `pageDump` (the library's text
    // dump of one page) lists is its size, its text mask, an inclusion (of
    // shapes), its hidden text or its annotations: no background, no
    // foreground colours or picture. Pure.
    static bool textOnly(const char* pageDump);
    // True when `window` of `view` may be served from kept rows.
    static bool keeps(const View& view, const PixelRect& window);
    // True when `window` is kept at all: by rows, or whole.
    static bool fits(const View& view, const PixelRect& window);

    // Fills `records` with `window` of `view`: from kept rows or a kept
    // window where it can, else rendered by `render`, and keeps what it
    // rendered. The window must satisfy fits(). Notes the move from the
    // window before, which says what workAhead() renders.
    void serve(const View& view, const PixelRect& window, const Render& render, unsigned char* records);

    // Renders one strip of the rows, or one region, that the next press
    // likely wants and keeps it; false when nothing (more) is to be
    // rendered ahead. `render` draws on the page of the last window served.
    bool workAhead(const Render& render);

    // The region to render ahead next, on a page held in regions: false
    // when none is wanted. The page is the last window's; the subsample
    // may be another (a zoom level beside it).
    bool nextRegion(HeldRegions::Cell& cell) const;
    // The window the next press most likely shows (not the one shown), to
    // be rendered alone ahead of its cells and kept whole: where those cells
    // are not held and take more than kAloneFirst times its pixels to
    // render, margins included, more than a reader's pause between presses
    // may leave for them (on a 300 dpi page a full-width cell at s2, the
    // whole page at s3; not a column's cell at s1, nor the whole page at s4
    // and coarser, whose render costs little more than a window's there).
    // False when there is none such.
    static constexpr size_t kAloneFirst = 8;
    bool nextWindowAhead(HeldRegions::Likely& next) const;
    // Takes in such a window, rendered alone ahead (its records whole).
    void adoptWindowAhead(const HeldRegions::Likely& window, const RecordBuffer& records);
    // Whether `cell` is still wanted, now that other windows were shown.
    bool wantsRegion(const HeldRegions::Cell& cell) const;
    // Takes in a region rendered ahead (records of the cell's width, its
    // top row first).
    void adoptRegion(const HeldRegions::Cell& cell, RecordBuffer&& records);
    // The page a turn shows next, once it is decoded and held in regions:
    // its number (0: none), its own size, and whether the turn goes
    // forward (to its top) or back (to its bottom).
    struct Turn {
        int page = 0;
        int fullWidth = 0;
        int fullHeight = 0;
        bool forward = true;
    };
    void foreseeTurn(const Turn& turn) { turn_ = turn; }
    // The windows the next press likely shows, most likely first; last,
    // the window a page turn shows, the next page foreseen.
    std::vector<HeldRegions::Likely> likelyWindows() const;
    const HeldRegions& regions() const { return regions_; }
    // Gives the regions' memory back, for a page about to be decoded;
    // the second keeps those of the window shown last.
    void releaseRegions() { regions_.clear(); }
    void releaseRegionsBesideTheShown();

    // The view of the last window served, which workAhead() renders for;
    // null when the last window shown was not one kept.
    const View* viewAhead() const { return served_ && fits(lastView_, lastWindow_) ? &lastView_ : nullptr; }
    // True when regions are wanted for the view ahead: it is held in
    // regions, or a page turn from it is foreseen onto a page that is.
    bool regionsAhead() const;
    // A window that is not kept was shown: nothing is rendered ahead until
    // a kept one is.
    void shownUnkept() { served_ = false; }

    // Bytes of rows and windows held.
    size_t bytesHeld() const;

    // How a column's rows lie: row y (from the page's bottom) of [low, high)
    // at slot y % capacity of `rows`.
    struct Column {
        View view;
        int x = 0;
        int width = 0;
        int capacity = 0; // rows
        int low = 0;
        int high = 0;
        // Not cleared: a slot is read only once a row was written to it.
        std::unique_ptr<unsigned char[]> rows;
        size_t bytes = 0;
        unsigned long lastUse = 0;

        bool holds(int y) const { return y >= low && y < high; }
        unsigned char* slot(int y);
    };

    // The range a column keeps once it holds `wanted` too, within
    // `capacity` rows: what it held beside `wanted` as far as room allows,
    // dropped from the side away from `wanted`; only `wanted` when the two
    // neither overlap nor touch. Pure.
    static void keptRange(int low, int high, int wantedLow, int wantedHigh, int capacity, int& newLow, int& newHigh);

    const std::vector<Column>& columns() const { return columns_; }

    struct Window {
        View view;
        PixelRect window;
        RecordBuffer records;
        unsigned long lastUse = 0;
        // Rendered ahead and not shown yet: cells held for it serve first.
        bool ahead = false;
    };
    const std::vector<Window>& windows() const { return windows_; }

private:
    std::vector<Column> columns_;
    std::vector<Window> windows_;
    HeldRegions regions_;
    RecordBuffer strip_; // a strip rendered ahead, before it goes to its slots
    unsigned long useClock_ = 0;
    bool served_ = false;
    View lastView_;
    PixelRect lastWindow_;
    int vertical_ = -1; // -1: down the page (y falls), +1: up
    int sideways_ = 0;  // -1: to the left, +1: to the right, 0: last move was not sideways
    int across_ = 1;    // the last sideways move's direction
    int lastMoveX_ = 0; // the last move within the page at one subsample
    int lastMoveY_ = 0;
    int zoom_ = 0; // the last press's change of subsample on the page: -1 in, +1 out, 0 none
    int lastZoom_ = 1; // the last zoom's direction
    Turn turn_;
    // The window a page turn from the view shows; false when none is foreseen.
    bool turnWindow(HeldRegions::Likely& window) const;

    Column& columnFor(const View& view, int x, int width);
    Column* findColumn(const View& view, int x, int width);
    // Rows [wantedLow, wantedHigh) into `column`: one strip of at most
    // `strip` rows next to what it holds; false when it holds them all.
    bool extend(Column& column, int wantedLow, int wantedHigh, int strip, const Render& render);
    Window* findWindow(const View& view, const PixelRect& window);
    // Room for one more window, never the one shown last's.
    Window& newWindow(const View& view, const PixelRect& window);
    static HeldRegions::Page regionPage(const View& view);
};
