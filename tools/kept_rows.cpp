#include "tools/kept_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/screen_geometry.h"
#include "protocol/render_request.h"
#include "protocol/segment_window.h"

namespace {

// The viewer's coarse steps (int32_t, a long on the device).
constexpr int kVerticalStep = kCoarseVerticalStep;
constexpr int kHorizontalStep = kCoarseHorizontalStep;

size_t pitchOf(int width)
{
    return static_cast<size_t>(recordPitch(width));
}

int capacityFor(int width)
{
    return static_cast<int>(KeptRows::kColumnBytes / pitchOf(width));
}

} // namespace

bool KeptRows::reusable(int subsample, int backgroundReduction)
{
    if (subsample < 1 || backgroundReduction < 0 || backgroundReduction > 12)
        return false;
    // Where the library scales the background's wavelets up, it decodes
    // them for a rectangle wider than the one asked and the rows agree.
    // Where it decodes them for the very rectangle asked, or scales them
    // down, what it makes near the rectangle's edges depends on where they
    // lie.
    return backgroundReduction == 0 || subsample < backgroundReduction;
}

int KeptRows::backgroundReduction(const char* pageDump)
{
    const char* info = pageDump != nullptr ? strstr(pageDump, "INFO") : nullptr;
    const char* background = pageDump != nullptr ? strstr(pageDump, "BG44") : nullptr;
    if (background == nullptr)
        return 0;
    // The last "W x H" before the end of the chunk's line: the page's in
    // its INFO line ("DjVu 2550x3300, v21, ..."), the background's in its
    // first chunk's ("IW4 data #1, 72 slices, v1.2 (b&w), 850x1100").
    auto sizeIn = [](const char* line, const char* word, int& width, int& height) {
        const char* end = strchr(line, '\n');
        std::string text(line, end != nullptr ? static_cast<size_t>(end - line) : strlen(line));
        size_t at = text.find(word);
        return at != std::string::npos && sscanf(text.c_str() + at + strlen(word), "%dx%d", &width, &height) == 2 &&
               width > 0 && height > 0;
    };
    int width = 0, height = 0, w = 0, h = 0;
    if (info == nullptr || !sizeIn(info, "DjVu ", width, height) || !sizeIn(background, "), ", w, h))
        return -1; // unknown: nothing is reused
    for (int red = 1; red < 16; ++red)
        if ((width + red - 1) / red == w && (height + red - 1) / red == h)
            return red;
    return -1;
}

bool KeptRows::keeps(const View& view, const PixelRect& window)
{
    if (!reusable(view.subsample, view.backgroundReduction) || window.width <= 0 || window.height <= 0 || window.x < 0 || window.y < 0 ||
        window.width > kMaxWindowCoordinate || window.height > kMaxWindowCoordinate)
        return false;
    // Room for the window and a coarse step beside it.
    return capacityFor(window.width) >= window.height + kVerticalStep;
}

unsigned char* KeptRows::Column::slot(int y)
{
    return rows.data() + static_cast<size_t>(y % capacity) * pitchOf(width);
}

void KeptRows::keptRange(int low, int high, int wantedLow, int wantedHigh, int capacity, int& newLow, int& newHigh)
{
    if (high <= low || wantedHigh < low || wantedLow > high) {
        newLow = wantedLow;
        newHigh = wantedHigh;
        return;
    }
    newLow = std::min(low, wantedLow);
    newHigh = std::max(high, wantedHigh);
    if (newHigh - newLow <= capacity)
        return;
    // Drop from the side away from the rows wanted.
    if (wantedHigh > high || (wantedHigh == high && wantedLow >= low))
        newLow = newHigh - capacity;
    else
        newHigh = newLow + capacity;
}

KeptRows::Column* KeptRows::findColumn(const View& view, int x, int width)
{
    for (Column& column : columns_)
        if (column.view.page == view.page && column.view.subsample == view.subsample && column.x == x &&
            column.width == width)
            return &column;
    return nullptr;
}

KeptRows::Column& KeptRows::columnFor(const View& view, int x, int width)
{
    if (Column* found = findColumn(view, x, width)) {
        found->lastUse = ++useClock_;
        return *found;
    }
    if (columns_.size() >= kMaxColumns) {
        auto oldest = std::min_element(columns_.begin(), columns_.end(), [](const Column& a, const Column& b) {
            return a.lastUse < b.lastUse;
        });
        columns_.erase(oldest);
    }
    Column column;
    column.view = view;
    column.x = x;
    column.width = width;
    column.capacity = capacityFor(width);
    column.rows.resize(static_cast<size_t>(column.capacity) * pitchOf(width));
    column.lastUse = ++useClock_;
    columns_.push_back(std::move(column));
    return columns_.back();
}

void KeptRows::serve(const View& view, const PixelRect& window, const Render& render, unsigned char* records)
{
    // Where the view moved from the window before, for the work ahead.
    if (served_ && view.page == lastView_.page && view.subsample == lastView_.subsample) {
        if (window.y != lastWindow_.y)
            vertical_ = window.y < lastWindow_.y ? -1 : 1;
        sideways_ = window.y == lastWindow_.y && window.x != lastWindow_.x ? (window.x > lastWindow_.x ? 1 : -1) : 0;
    } else {
        sideways_ = 0;
    }
    served_ = true;
    lastView_ = view;
    lastWindow_ = window;

    Column& column = columnFor(view, window.x, window.width);
    size_t pitch = pitchOf(window.width);
    int top = window.y + window.height; // one past the window's top row
    int low = 0, high = 0;
    keptRange(column.low, column.high, window.y, top, column.capacity, low, high);
    // Window row r shows page row top - 1 - r. Rows held before are read
    // before any new row takes a slot: all lie within the new range, whose
    // slots are distinct.
    int row = 0;
    while (row < window.height) {
        int y = top - 1 - row;
        if (column.holds(y)) {
            memcpy(records + row * pitch, column.slot(y), pitch);
            ++row;
            continue;
        }
        int run = 1;
        while (row + run < window.height && !column.holds(y - run))
            ++run;
        render(PixelRect{window.x, y - run + 1, window.width, run}, records + row * pitch);
        row += run;
    }
    int heldLow = column.low, heldHigh = column.high;
    column.low = low;
    column.high = high;
    for (row = 0; row < window.height; ++row) {
        int y = top - 1 - row;
        if (y < heldLow || y >= heldHigh)
            memcpy(column.slot(y), records + row * pitch, pitch);
    }
}

bool KeptRows::extend(Column& column, int wantedLow, int wantedHigh, int strip, const Render& render)
{
    if (wantedHigh <= wantedLow || (column.low <= wantedLow && wantedHigh <= column.high))
        return false;
    int from = 0, to = 0;
    if (column.high <= column.low || wantedHigh < column.low || wantedLow > column.high) {
        // Nothing to grow from: start at the top of what is wanted.
        column.low = column.high = wantedHigh;
        to = wantedHigh;
        from = std::max(wantedLow, to - strip);
    } else if (wantedHigh > column.high) {
        from = column.high;
        to = std::min(wantedHigh, from + strip);
    } else {
        to = column.low;
        from = std::max(wantedLow, to - strip);
    }
    size_t pitch = pitchOf(column.width);
    std::vector<unsigned char> band(static_cast<size_t>(to - from) * pitch);
    render(PixelRect{column.x, from, column.width, to - from}, band.data());
    int low = 0, high = 0;
    keptRange(column.low, column.high, from, to, column.capacity, low, high);
    column.low = low;
    column.high = high;
    for (int y = from; y < to; ++y)
        memcpy(column.slot(y), band.data() + static_cast<size_t>(to - 1 - y) * pitch, pitch);
    return true;
}

bool KeptRows::workAhead(const Render& render)
{
    if (!served_ || !keeps(lastView_, lastWindow_))
        return false;
    const PixelRect& window = lastWindow_;
    // After a sideways move, the next column at the same height comes first.
    if (sideways_ != 0) {
        int next = clampOffset(window.x + sideways_ * kHorizontalStep, lastView_.pageWidth, window.width);
        if (next != window.x) {
            // Made room for, the column ahead never takes the shown one's place.
            if (Column* current = findColumn(lastView_, window.x, window.width))
                current->lastUse = ++useClock_;
            Column& ahead = columnFor(lastView_, next, window.width);
            if (extend(ahead, window.y, window.y + window.height, kAheadStripRows, render))
                return true;
        }
    }
    Column* column = findColumn(lastView_, window.x, window.width);
    if (column == nullptr)
        return false;
    // The next coarse step's new rows, as far as the page goes: in the
    // direction of travel first, then (where the column has room for both)
    // the other way, for a reader who turns back or who came from a jump.
    int top = window.y + window.height;
    int below = std::max(0, window.y - kVerticalStep);
    int above = std::max(top, std::min(lastView_.pageHeight, top + kVerticalStep));
    if (vertical_ < 0 ? extend(*column, below, top, kAheadStripRows, render)
                      : extend(*column, window.y, above, kAheadStripRows, render))
        return true;
    if (above - below > column->capacity)
        return false;
    return extend(*column, below, above, kAheadStripRows, render);
}

size_t KeptRows::bytesHeld() const
{
    size_t bytes = 0;
    for (const Column& column : columns_)
        bytes += column.rows.size();
    return bytes;
}

void KeptRows::clear()
{
    columns_.clear();
    served_ = false;
}
