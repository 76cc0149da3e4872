#pragma once

#include <cstddef>
#include <vector>

#include "protocol/screen_size.h"
#include "tools/pixel_rect.h"
#include "tools/record_buffer.h"

// Regions of pages whose rows depend on the rectangle rendered (a wavelet
// background, colours), each rendered by one call of the library and held
// whole, so that a window lying in held regions is cut from them and costs
// a copy. A region is a cell of a grid on the reduced page: kRegionRows rows
// high, counted from the page's bottom; at subsample 1 as wide as the
// window's column (the whole width would cost some eight windows a cell),
// coarser the page's whole width, so a window cut from cells has seams only
// along their rows: full-width cells come out as the page rendered whole.
//
// Which cells to render comes from the windows the reader will likely ask
// for next, most likely first (KeptRows foresees them); each cell is then
// rendered ahead on its own (AheadWorker) and taken in by adopt().
struct HeldRegions {
    static constexpr int kRegionRows = kScreenHeight;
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

    // One cell: rows [index * kRegionRows, ...) of columns [x, x + width).
    struct Cell {
        Page page;
        int x = 0;
        int width = 0;
        int index = 0;

        // The cell's rectangle on the reduced page.
        PixelRect rect() const;
        bool operator==(const Cell& other) const;
    };

    // The cells a `window` of `page` lies in, top first (the order a reader
    // going down the page meets them). Pure.
    static std::vector<Cell> cellsOf(const Page& page, const PixelRect& window);
    // Bytes a cell's records take.
    static size_t bytesOf(const Cell& cell);

    // Fills `records` with `window` when every row of it lies in held
    // cells; false, and nothing written, when one is missing.
    bool serve(const Page& page, const PixelRect& window, unsigned char* records);

    // The windows the reader likely asks for next, most likely first, name
    // the cells wanted: every cell of one window before the next window's,
    // as far as kMostBytes goes. Held cells that are not wanted are dropped
    // first when room is needed. Returns the first wanted cell not held;
    // false when every wanted cell is held.
    struct Likely {
        Page page;
        PixelRect window;
    };
    bool nextCell(const std::vector<Likely>& likely, Cell& next) const;
    // True when `cell` is among those the likely windows want.
    static bool wanted(const std::vector<Likely>& likely, const Cell& cell);

    // Takes in the records of `cell`, rendered whole (a record of its
    // width a row, its top row first), making room by dropping the held
    // cells least recently used, never one `likely` wants.
    void adopt(const Cell& cell, RecordBuffer&& records, const std::vector<Likely>& likely);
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
