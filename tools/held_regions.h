#pragma once

#include <cstddef>
#include <vector>

#include "protocol/screen_size.h"
#include "tools/pixel_rect.h"
#include "tools/record_buffer.h"

// Regions of pages whose rows depend on the rectangle rendered (a wavelet
// background, colours), each rendered by one call of the library and held
// whole, so that a window lying in held regions is cut from them and costs
// a copy. A region is a cell of a grid on the reduced page, counted from
// the page's bottom: at subsample 1 kRegionRows high and as wide as the
// window's column (the whole width would cost some eight windows a cell);
// coarser, the whole page where it takes at most kWholePageBytes, else
// kRegionRows of the page's whole width. A cell
// holds its pixels alone, two bytes each; a window cut from it gets the
// records' zero third back.
//
// A cell smaller than the page is rendered with a margin round it, which
// is then dropped: the library's background comes out a little different
// near the edges of whatever rectangle it renders (its wavelet blocks and
// the scaling reach some 32 of the background's pixels past them), so a
// cell rendered to its edges would have seams the page rendered whole has
// not. Inside the margin the cell is the page rendered whole.
//
// Which cells to render comes from the windows the reader will likely ask
// for next, most likely first (KeptRows foresees them); each cell is then
// rendered ahead on its own (AheadWorker) and taken in by adopt().
struct HeldRegions {
    // Two screens: a cell's margin is rendered for its rows alone, so
    // taller cells waste less of the work on it.
    static constexpr int kRegionRows = 2 * kScreenHeight;
    // A page at s2 or coarser of at most this many bytes is one cell.
    static constexpr size_t kWholePageBytes = 2u << 20;
    // Bytes of cells held at most: the window's cells, the coarse steps
    // both ways and the zoom levels beside it.
    static constexpr size_t kMostBytes = 4u << 20;
    // Heap left beside the regions, at least, under the device's ceiling:
    // room for a window's render (its picture, the library's buffers for
    // the background's rectangle and the mask) beside the pages held.
    static constexpr size_t kRenderRoom = 2u << 20;

    // A page at one subsample, reduced as the viewer counts it.
    struct Page {
        int number = 0;
        int subsample = 0;
        int width = 0;
        int height = 0;
    };

    // Rows of each cell of `page`. Pure.
    static int cellRows(const Page& page);
    // Pixels rendered round a cell, at subsample 1; coarser, as many of the
    // reduced page's: enough for a background of a third of the page's
    // resolution, the commonest (measured on the shared books: 112 needed
    // at s1, 56 at s2, by bench fidelity and a cell's own test).
    static constexpr int kMarginPixels = 128;
    static int marginOf(const Page& page);

    // One cell: rows [index * cellRows(page), ...) of columns [x, x + width).
    struct Cell {
        Page page;
        int x = 0;
        int width = 0;
        int index = 0;

        // The cell's rectangle on the reduced page.
        PixelRect rect() const;
        // The rectangle rendered for it: rect() and its margin, on the page.
        PixelRect renderedRect() const;
        bool operator==(const Cell& other) const;
    };

    // The cells a `window` of `page` lies in, top first (the order a reader
    // going down the page meets them). Pure.
    static std::vector<Cell> cellsOf(const Page& page, const PixelRect& window);
    // Bytes a cell's pixels take, two a pixel.
    static size_t bytesOf(const Cell& cell);
    // Bytes of the records rendered for a cell (its renderedRect).
    static size_t renderedBytesOf(const Cell& cell);
    // Keeps the pixels of `kept` out of the records of `rendered` (its top
    // row first, pitch recordPitch), two bytes each, one row after another
    // from the start of the same memory. `kept` lies in `rendered`.
    static void pack(unsigned char* records, const PixelRect& rendered, const PixelRect& kept);

    // Fills `records` with `window` when every row of it lies in held
    // cells; false, and nothing written, when one is missing.
    bool serve(const Page& page, const PixelRect& window, unsigned char* records);
    // Pixels to render for the cells of `window` not held yet, their
    // margins included.
    size_t missingPixels(const Page& page, const PixelRect& window) const;

    // The windows the reader likely asks for next, most likely first, name
    // the cells wanted: every cell of one window before the next window's,
    // as far as kMostBytes goes. Held cells that are not wanted are dropped
    // first when room is needed. Returns the first wanted cell not held;
    // false when every wanted cell is held.
    struct Likely {
        Page page;
        PixelRect window;

        // The same page and subsample, the same origin.
        bool sameAs(const Likely& other) const
        {
            return page.number == other.page.number && page.subsample == other.page.subsample &&
                   window.x == other.window.x && window.y == other.window.y;
        }
    };
    bool nextCell(const std::vector<Likely>& likely, Cell& next) const;
    // True when `cell` is among those the likely windows want.
    static bool wanted(const std::vector<Likely>& likely, const Cell& cell);

    // Takes in the pixels of `cell`, rendered whole and packed (its top
    // row first), making room by dropping the held cells least recently
    // used, never one `likely` wants; the second takes the records
    // rendered for it (its renderedRect).
    void adopt(const Cell& cell, RecordBuffer&& pixels, const std::vector<Likely>& likely);
    void adopt(const Cell& cell, const unsigned char* records, const std::vector<Likely>& likely);

    // Gives back every cell's memory.
    void clear() { held_.clear(); }
    // Gives back the memory of every cell `likely` does not want.
    void keepOnly(const std::vector<Likely>& likely);

    size_t bytesHeld() const;
    size_t count() const { return held_.size(); }

private:
    struct Held {
        Cell cell;
        RecordBuffer records;
        unsigned long lastUse = 0;
    };
    std::vector<Held> held_;
    unsigned long useClock_ = 0;

    Held* find(const Cell& cell);
    const Held* find(const Cell& cell) const;
    // The wanted cells, most wanted first, within kMostBytes.
    static std::vector<Cell> wantedCells(const std::vector<Likely>& likely);
};
