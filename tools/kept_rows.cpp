#include "tools/kept_rows.h"

#include <algorithm>
#include <cstring>
#include <string>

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

bool KeptRows::reusable(int subsample, bool textOnly)
{
    // Elsewhere what the library makes of a row depends now and then on the
    // rectangle rendered: it decodes a wavelet background for a rectangle
    // around the one asked, and paints the foreground's colours in an order
    // that follows the shapes the rectangle meets.
    return subsample >= 1 && textOnly;
}

bool KeptRows::textOnly(const char* pageDump)
{
    if (pageDump == nullptr)
        return false;
    static const char* const kTextChunks[] = {"FORM", "INFO", "INCL", "Sjbz", "TXTa", "TXTz", "ANTa", "ANTz"};
    bool mask = false;
    for (const char* line = pageDump; *line != '\0';) {
        const char* end = strchr(line, '\n');
        size_t length = end != nullptr ? static_cast<size_t>(end - line) : strlen(line);
        size_t at = 0;
        while (at < length && line[at] == ' ')
            ++at;
        if (at + 4 <= length) {
            std::string id(line + at, 4);
            bool known = false;
            for (const char* text : kTextChunks)
                known = known || id == text;
            if (!known)
                return false;
            mask = mask || id == "Sjbz";
        }
        line += length + (end != nullptr ? 1 : 0);
    }
    return mask;
}

bool KeptRows::keeps(const View& view, const PixelRect& window)
{
    if (!reusable(view.subsample, view.textOnly) || window.width <= 0 || window.height <= 0 || window.x < 0 || window.y < 0 ||
        window.width > kMaxWindowCoordinate || window.height > kMaxWindowCoordinate)
        return false;
    // Room for the window and a coarse step beside it.
    return capacityFor(window.width) >= window.height + kVerticalStep;
}

bool KeptRows::fits(const View& view, const PixelRect& window)
{
    if (keeps(view, window))
        return true;
    return view.subsample >= 1 && window.width > 0 && window.height > 0 && window.x >= 0 && window.y >= 0 &&
           window.width <= kMaxWindowCoordinate && window.height <= kMaxWindowCoordinate &&
           static_cast<uint64_t>(pitchOf(window.width)) * static_cast<uint64_t>(window.height) <= kWindowBytes;
}

unsigned char* KeptRows::Column::slot(int y)
{
    return rows.get() + static_cast<size_t>(y % capacity) * pitchOf(width);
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
    column.bytes = static_cast<size_t>(column.capacity) * pitchOf(width);
    column.rows.reset(new unsigned char[column.bytes]);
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
        lastMoveX_ = window.x - lastWindow_.x;
        lastMoveY_ = window.y - lastWindow_.y;
    } else {
        sideways_ = lastMoveX_ = lastMoveY_ = 0;
    }
    served_ = true;
    lastView_ = view;
    lastWindow_ = window;

    if (!keeps(view, window)) {
        size_t bytes = pitchOf(window.width) * static_cast<size_t>(window.height);
        if (Window* kept = findWindow(view, window)) {
            memcpy(records, kept->records.data(), bytes);
            kept->lastUse = ++useClock_;
            return;
        }
        render(window, records);
        Window& made = newWindow(view, window);
        memcpy(made.records.data(), records, bytes);
        return;
    }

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
    strip_.resize(static_cast<size_t>(to - from) * pitch);
    render(PixelRect{column.x, from, column.width, to - from}, strip_.data());
    int low = 0, high = 0;
    keptRange(column.low, column.high, from, to, column.capacity, low, high);
    column.low = low;
    column.high = high;
    for (int y = from; y < to; ++y)
        memcpy(column.slot(y), strip_.data() + static_cast<size_t>(to - 1 - y) * pitch, pitch);
    return true;
}

KeptRows::Window* KeptRows::findWindow(const View& view, const PixelRect& window)
{
    for (Window& kept : windows_)
        if (kept.view.page == view.page && kept.view.subsample == view.subsample && kept.window.x == window.x &&
            kept.window.y == window.y && kept.window.width == window.width && kept.window.height == window.height)
            return &kept;
    return nullptr;
}

KeptRows::Window& KeptRows::newWindow(const View& view, const PixelRect& window)
{
    if (windows_.size() >= kMaxWindows) {
        // The shown window is the one of its size too: windows of one origin
        // and other sizes are others, and may go.
        const Window* shown = findWindow(lastView_, lastWindow_);
        auto oldest = windows_.end();
        for (auto at = windows_.begin(); at != windows_.end(); ++at) {
            if (&*at != shown && (oldest == windows_.end() || at->lastUse < oldest->lastUse))
                oldest = at;
        }
        if (oldest != windows_.end())
            windows_.erase(oldest);
    }
    windows_.emplace_back();
    Window& made = windows_.back();
    made.view = view;
    made.window = window;
    made.records.resize(pitchOf(window.width) * static_cast<size_t>(window.height));
    made.lastUse = ++useClock_;
    return made;
}

bool KeptRows::windowAhead(const Render& render)
{
    const View& view = lastView_;
    const PixelRect& shown = lastWindow_;
    auto clamped = [&](int x, int y) {
        return PixelRect{clampOffset(x, view.pageWidth, shown.width), clampOffset(y, view.pageHeight, shown.height),
                         shown.width, shown.height};
    };
    // The same step again (a move along one axis: not a jump); the next
    // column after a sideways move; the coarse steps down and up, the
    // direction of travel first.
    bool step = (lastMoveX_ == 0) != (lastMoveY_ == 0);
    PixelRect likely[] = {
        step ? clamped(shown.x + lastMoveX_, shown.y + lastMoveY_) : shown,
        clamped(shown.x + sideways_ * kHorizontalStep, shown.y),
        clamped(shown.x, shown.y + vertical_ * kVerticalStep),
        clamped(shown.x, shown.y - vertical_ * kVerticalStep),
    };
    // As many as there is room for beside the one shown, so that none
    // rendered ahead makes room for another.
    std::vector<PixelRect> wanted;
    for (const PixelRect& next : likely) {
        bool seen = next.x == shown.x && next.y == shown.y;
        for (const PixelRect& other : wanted)
            seen = seen || (next.x == other.x && next.y == other.y);
        if (!seen && wanted.size() + 1 < kMaxWindows)
            wanted.push_back(next);
    }
    auto isWanted = [&](const Window& kept) {
        if (kept.view.page != view.page || kept.view.subsample != view.subsample)
            return false;
        if (kept.window.width != shown.width || kept.window.height != shown.height)
            return false;
        for (const PixelRect& other : wanted)
            if (kept.window.x == other.x && kept.window.y == other.y)
                return true;
        return kept.window.x == shown.x && kept.window.y == shown.y;
    };
    for (const PixelRect& next : wanted) {
        if (findWindow(view, next) != nullptr)
            continue;
        // Room made from the windows no longer wanted, least recent first.
        if (windows_.size() >= kMaxWindows) {
            auto oldest = windows_.end();
            for (auto at = windows_.begin(); at != windows_.end(); ++at)
                if (!isWanted(*at) && (oldest == windows_.end() || at->lastUse < oldest->lastUse))
                    oldest = at;
            if (oldest != windows_.end())
                windows_.erase(oldest);
        }
        Window& made = newWindow(view, next);
        render(next, made.records.data());
        return true;
    }
    return false;
}

bool KeptRows::workAhead(const Render& render)
{
    if (!served_)
        return false;
    if (!keeps(lastView_, lastWindow_))
        return fits(lastView_, lastWindow_) && windowAhead(render);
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
        bytes += column.bytes;
    for (const Window& window : windows_)
        bytes += window.records.capacity;
    return bytes;
}
