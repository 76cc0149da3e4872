/*
 * Keeps rendered pieces of pages in memory, as cells of two-byte pixels, so that a later window
 * can be copied together instead of rendered. cellsOf maps a window to its cells; serve answers
 * from them only when all are held. For work ahead, nextCell names the first missing cell of the
 * likely windows, and adopt stores its pixels, dropping unwanted cells when kMostBytes would be
 * exceeded. wantedCells sets the priorities for both and for keepOnly. Page rows count upwards
 * from the bottom, while records run from the top row down, hence the flipped offsets throughout.
 */
#include "tools/held_regions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "protocol/render_request.h"

namespace {

bool samePage(const HeldRegions::Page& a, const HeldRegions::Page& b)
{
    return a.number == b.number && a.subsample == b.subsample && a.width == b.width && a.height == b.height;
}

} // namespace

// A reduced page that fits kWholePageBytes is one cell; others are cut into bands of kRegionRows.
// The height test keeps 0 from being returned, since cellsOf divides by the result, and the 64-bit
// product cannot wrap where size_t has 32 bits.
int HeldRegions::cellRows(const Page& page)
{
    if (page.subsample > 1 && page.height > 0 &&
        2 * static_cast<uint64_t>(page.width) * static_cast<uint64_t>(page.height) <= kWholePageBytes)
        return page.height;
    return kRegionRows;
}

// Rounded up, so that the margin never covers less than kMarginPixels at full size: 32 pixels at
// subsample 3 would give 11.
int HeldRegions::marginOf(const Page& page)
{
    return page.subsample < 1 ? 0 : (kMarginPixels + page.subsample - 1) / page.subsample;
}

PixelRect HeldRegions::Cell::rect() const
{
    // Cells count from the page's bottom and the topmost may be shorter: with 100-row cells on a
    // page 250 high, index 2 starts at 200 and has 50 rows.
    int rows = cellRows(page), from = index * rows;
    return PixelRect{x, from, width, std::min(page.height, from + rows) - from};
}

// The kept rectangle widened by the margin on each side, but clipped to the page, so a cell at an
// edge has less or no margin there. pack and adopt cut the margin off again.
PixelRect HeldRegions::Cell::renderedRect() const
{
    PixelRect kept = rect();
    int margin = marginOf(page);
    int left = std::max(0, kept.x - margin), bottom = std::max(0, kept.y - margin);
    int right = std::min(page.width, kept.x + kept.width + margin);
    int top = std::min(page.height, kept.y + kept.height + margin);
    return PixelRect{left, bottom, right - left, top - bottom};
}

bool HeldRegions::Cell::operator==(const Cell& other) const
{
    return samePage(page, other.page) && x == other.x && width == other.width && index == other.index;
}

std::vector<HeldRegions::Cell> HeldRegions::cellsOf(const Page& page, const PixelRect& window)
{
    std::vector<Cell> cells;
    // Only windows on the page: the cells hold nothing beside it.
    if (page.subsample < 1 || window.width <= 0 || window.height <= 0 || window.x < 0 || window.y < 0 ||
        window.x > page.width - window.width || window.y > page.height - window.height)
        return cells;
    Cell cell;
    cell.page = page;
    // At full size a cell has exactly the window's columns, so a window moved sideways finds none
    // of the old cells. Reduced pages use the full width, which windows at different x can share.
    cell.x = page.subsample == 1 ? window.x : 0;
    cell.width = page.subsample == 1 ? window.width : page.width;
    int rows = cellRows(page);
    // From the top cell down. A window at y 150, 200 high, over 100-row cells takes 349 / 100 = 3
    // down to 150 / 100 = 1; the - 1 keeps out a cell the window merely touches.
    for (int index = (window.y + window.height - 1) / rows; index >= window.y / rows; --index) {
        cell.index = index;
        cells.push_back(cell);
    }
    return cells;
}

// Size without row padding, as cells are held; renderedBytesOf counts the margin and recordPitch
// instead.
size_t HeldRegions::bytesOf(const Cell& cell)
{
    return 2 * static_cast<size_t>(cell.width) * static_cast<size_t>(cell.rect().height);
}

size_t HeldRegions::renderedBytesOf(const Cell& cell)
{
    PixelRect rendered = cell.renderedRect();
    return static_cast<size_t>(recordPitch(rendered.width)) * static_cast<size_t>(rendered.height);
}

// Works in place and needs `kept` to lie within `rendered`. The rows skipped are those above the
// kept part: rendered rows 90 to 209 around kept rows 100 to 199 give 210 - 200 = 10.
void HeldRegions::pack(unsigned char* records, const PixelRect& rendered, const PixelRect& kept)
{
    size_t pitch = static_cast<size_t>(recordPitch(rendered.width)), packed = 2 * static_cast<size_t>(kept.width);
    size_t skipped = static_cast<size_t>((rendered.y + rendered.height) - (kept.y + kept.height));
    size_t left = 2 * static_cast<size_t>(kept.x - rendered.x);
    // Kept row r moves down to r * packed, never over a row still to move.
    for (size_t row = 0; row < static_cast<size_t>(kept.height); ++row)
        memmove(records + row * packed, records + (skipped + row) * pitch + left, packed);
}

HeldRegions::Held* HeldRegions::find(const Cell& cell)
{
    for (Held& held : held_)
        if (held.cell == cell)
            return &held;
    return nullptr;
}

const HeldRegions::Held* HeldRegions::find(const Cell& cell) const
{
    for (const Held& held : held_)
        if (held.cell == cell)
            return &held;
    return nullptr;
}

// All cells are looked up before anything is copied, so on false neither `records` nor any lastUse
// has changed.
bool HeldRegions::serve(const Page& page, const PixelRect& window, unsigned char* records)
{
    std::vector<Cell> cells = cellsOf(page, window);
    if (cells.empty())
        return false;
    std::vector<Held*> found;
    for (const Cell& cell : cells) {
        Held* held = find(cell);
        if (held == nullptr)
            return false;
        found.push_back(held);
    }
    size_t pitch = static_cast<size_t>(recordPitch(window.width));
    // Window row r shows page row top - 1 - r; each cell's records start at its top row.
    int top = window.y + window.height;
    for (Held* held : found) {
        held->lastUse = ++useClock_;
        PixelRect rect = held->cell.rect();
        int cellTop = rect.y + rect.height;
        size_t cellPitch = 2 * static_cast<size_t>(rect.width);
        // Covers the rows that window and cell share. With top 350 and a cell of rows 300 to 399,
        // y starts at 349: cell row 400 - 1 - 349 = 50 goes to window row 0.
        for (int y = std::min(top, cellTop) - 1; y >= std::max(window.y, rect.y); --y)
            cutRecord(held->records.data() + static_cast<size_t>(cellTop - 1 - y) * cellPitch, window.x - rect.x,
                      window.width, records + static_cast<size_t>(top - 1 - y) * pitch);
    }
    return true;
}

// Margins count too, as they must be rendered. The result is also 0 for a window that cellsOf
// turns down.
size_t HeldRegions::missingPixels(const Page& page, const PixelRect& window) const
{
    size_t pixels = 0;
    for (const Cell& cell : cellsOf(page, window))
        if (find(cell) == nullptr)
            pixels += renderedBytesOf(cell) / kRecordBytesPerPixel;
    return pixels;
}

// The order of `likely` is the priority, and a cell shared by several windows counts once. Held
// cells are included, so the result depends on `likely` alone and its callers agree on one set.
std::vector<HeldRegions::Cell> HeldRegions::wantedCells(const std::vector<Likely>& likely)
{
    std::vector<Cell> wanted;
    size_t bytes = 0;
    for (const Likely& next : likely)
        for (const Cell& cell : cellsOf(next.page, next.window)) {
            if (std::find(wanted.begin(), wanted.end(), cell) != wanted.end())
                continue;
            // Stops at the first cell that does not fit, even if a smaller one further on would.
            if (bytes + bytesOf(cell) > kMostBytes)
                return wanted;
            bytes += bytesOf(cell);
            wanted.push_back(cell);
        }
    return wanted;
}

bool HeldRegions::nextCell(const std::vector<Likely>& likely, Cell& next) const
{
    for (const Cell& cell : wantedCells(likely))
        if (find(cell) == nullptr) {
            next = cell;
            return true;
        }
    return false;
}

bool HeldRegions::wanted(const std::vector<Likely>& likely, const Cell& cell)
{
    std::vector<Cell> cells = wantedCells(likely);
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// Takes records laid out as renderedRect and copies the kept part out, leaving the source as it
// was; pack does the same cut in place.
void HeldRegions::adopt(const Cell& cell, const unsigned char* records, const std::vector<Likely>& likely)
{
    RecordBuffer pixels;
    // Where the heap is full (the device's), the cell is not held.
    try {
        pixels.resize(bytesOf(cell));
    } catch (const std::bad_alloc&) {
        return;
    }
    PixelRect rect = cell.rect(), rendered = cell.renderedRect();
    size_t pitch = static_cast<size_t>(recordPitch(rendered.width)), packed = 2 * static_cast<size_t>(rect.width);
    const unsigned char* from = records + static_cast<size_t>((rendered.y + rendered.height) - (rect.y + rect.height)) * pitch +
                                2 * static_cast<size_t>(rect.x - rendered.x);
    for (size_t row = 0; row < static_cast<size_t>(rect.height); ++row)
        memcpy(pixels.data() + packed * row, from + pitch * row, packed);
    adopt(cell, std::move(pixels), likely);
}

// Expects records already packed to bytesOf; a wrong size or a cell already held is ignored.
void HeldRegions::adopt(const Cell& cell, RecordBuffer&& records, const std::vector<Likely>& likely)
{
    if (find(cell) != nullptr || records.size != bytesOf(cell))
        return;
    std::vector<Cell> keep = wantedCells(likely);
    size_t bytes = bytesOf(cell);
    // Drops the least recently used cell that is not wanted, one per round. Wanted cells together
    // fit kMostBytes, so a wanted newcomer always finds room; only an unwanted one can be turned
    // away.
    while (bytesHeld() + bytes > kMostBytes) {
        auto oldest = held_.end();
        for (auto at = held_.begin(); at != held_.end(); ++at)
            if (std::find(keep.begin(), keep.end(), at->cell) == keep.end() &&
                (oldest == held_.end() || at->lastUse < oldest->lastUse))
                oldest = at;
        // Every cell held is wanted more: this one waits its turn.
        if (oldest == held_.end())
            return;
        held_.erase(oldest);
    }
    held_.emplace_back();
    Held& made = held_.back();
    made.cell = cell;
    made.records = std::move(records);
    made.lastUse = ++useClock_;
}

// Unlike adopt, drops unwanted cells even when there is room; an empty `likely` clears everything.
void HeldRegions::keepOnly(const std::vector<Likely>& likely)
{
    std::vector<Cell> keep = wantedCells(likely);
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                               [&](const Held& held) {
                                   return std::find(keep.begin(), keep.end(), held.cell) == keep.end();
                               }),
                held_.end());
}

size_t HeldRegions::bytesHeld() const
{
    size_t bytes = 0;
    for (const Held& held : held_)
        bytes += held.records.size;
    return bytes;
}
