#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/pixel_rect.h"

// The rows of windows the resident decoder rendered, kept per column of the
// page (page, subsample, left edge, width) so that the next window of that
// column is built from them and only its new rows are rendered; and the
// rows the reader's next press will want, rendered ahead while the decoder
// is idle: the next coarse step in the direction of travel, or the next
// column after a sideways move.
//
// Only where the page's rows come out of the library the same however the
// rows are grouped into renders (reusable()); every other window is
// rendered whole, as without kept rows.
struct KeptRows {
    // Renders `band` (in pixels of the reduced page) into `records`, one
    // record of pitch(band.width) bytes a row, top row first.
    using Render = std::function<void(const PixelRect& band, unsigned char* records)>;

    // The page as the window's rows were asked of it.
    struct View {
        int page = 0;
        int subsample = 0;
        int pageWidth = 0; // reduced, as the viewer counts it
        int pageHeight = 0;
        int backgroundReduction = 0; // of its wavelet background; 0: none
    };

    // Bytes one column keeps at most; its row count follows from its width.
    static constexpr size_t kColumnBytes = 720 * 960;
    // Columns kept: the one shown and the one ahead (or the one left).
    static constexpr size_t kMaxColumns = 2;
    // Rows rendered ahead per step, so that a request waits at most one.
    static constexpr int kAheadStripRows = 32;

    // True where rows rendered apart are byte for byte the rows of one
    // render, for a page whose wavelet (IW44) background is reduced by
    // `backgroundReduction` (0 for a page without one).
    // tests/tools/window_rows_test.cpp holds the library to it.
    static bool reusable(int subsample, int backgroundReduction);
    // How much the wavelet background of the page that `pageDump` (the
    // library's text dump of one page) describes is reduced, as the library
    // reckons it; 0 when it has none, -1 when the dump does not tell. Pure.
    static int backgroundReduction(const char* pageDump);
    // True when `window` of `view` may be served from kept rows.
    static bool keeps(const View& view, const PixelRect& window);

    // Fills `records` with `window` of `view`: kept rows copied, the others
    // rendered by `render`, and keeps the window's rows. The window must
    // satisfy keeps(). Notes the move from the window before, which says
    // what workAhead() renders.
    void serve(const View& view, const PixelRect& window, const Render& render, unsigned char* records);

    // Renders one strip of the rows the next press likely wants and keeps
    // it; false when nothing (more) is to be rendered ahead. `render` draws
    // on the page of the last window served.
    bool workAhead(const Render& render);

    // The view of the last window served, which workAhead() renders for;
    // null when the last window shown was not one kept.
    const View* viewAhead() const { return served_ && keeps(lastView_, lastWindow_) ? &lastView_ : nullptr; }
    // A window that is not kept was shown: nothing is rendered ahead until
    // a kept one is.
    void shownUnkept() { served_ = false; }

    // Bytes of rows held, for the memory figures.
    size_t bytesHeld() const;
    void clear();

    // How a column's rows lie: row y (from the page's bottom) of [low, high)
    // at slot y % capacity of `rows`.
    struct Column {
        View view;
        int x = 0;
        int width = 0;
        int capacity = 0; // rows
        int low = 0;
        int high = 0;
        std::vector<unsigned char> rows;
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

private:
    std::vector<Column> columns_;
    unsigned long useClock_ = 0;
    bool served_ = false;
    View lastView_;
    PixelRect lastWindow_;
    int vertical_ = -1; // -1: down the page (y falls), +1: up
    int sideways_ = 0;  // -1: to the left, +1: to the right, 0: last move was not sideways

    Column& columnFor(const View& view, int x, int width);
    Column* findColumn(const View& view, int x, int width);
    // Rows [wantedLow, wantedHigh) into `column`: one strip of at most
    // `strip` rows next to what it holds; false when it holds them all.
    bool extend(Column& column, int wantedLow, int wantedHigh, int strip, const Render& render);
};
