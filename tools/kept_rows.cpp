#include "tools/kept_rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "protocol/segment_window.h"

namespace {

// The viewer's coarse steps (int32_t, a long on the device).
constexpr int kVerticalStep = kCoarseVerticalStep;
constexpr int kHorizontalStep = kCoarseHorizontalStep;

// The step a press most likely takes again after a move of `move` along an
// axis whose coarse step is `coarse`: a move shorter than that and no fine
// step was a coarse step cut short by the page's edge; the next is whole.
int stepAgain(int move, int coarse)
{
    int length = move < 0 ? -move : move;
    if (length == 0 || length == kFineStep || length >= coarse)
        return move;
    return move < 0 ? -coarse : coarse;
}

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
    zoom_ = 0;
    if (served_ && view.page == lastView_.page && view.subsample == lastView_.subsample) {
        if (window.y != lastWindow_.y)
            vertical_ = window.y < lastWindow_.y ? -1 : 1;
        sideways_ = window.y == lastWindow_.y && window.x != lastWindow_.x ? (window.x > lastWindow_.x ? 1 : -1) : 0;
        if (sideways_ != 0)
            across_ = sideways_;
        lastMoveX_ = window.x - lastWindow_.x;
        lastMoveY_ = window.y - lastWindow_.y;
    } else {
        sideways_ = lastMoveX_ = lastMoveY_ = 0;
        if (served_ && view.page == lastView_.page)
            zoom_ = lastZoom_ = view.subsample < lastView_.subsample ? -1 : 1;
    }
    served_ = true;
    lastView_ = view;
    lastWindow_ = window;
    // Rows of another page are not read again but on a return to it: their
    // room (three screens a column) goes back to the heap, for the regions
    // of a scanned page most of all.
    columns_.erase(std::remove_if(columns_.begin(), columns_.end(),
                                  [&](const Column& column) { return column.view.page != view.page; }),
                   columns_.end());

    if (!keeps(view, window)) {
        // The window rendered alone first, so that one asked again comes
        // out the same.
        size_t bytes = pitchOf(window.width) * static_cast<size_t>(window.height);
        Window* kept = findWindow(view, window);
        if (kept != nullptr && !kept->ahead) {
            memcpy(records, kept->records.data(), bytes);
            kept->lastUse = ++useClock_;
            return;
        }
        if (regions_.serve(regionPage(view), window, records)) {
            // Shown cut, it is never shown as rendered alone after.
            if (kept != nullptr)
                windows_.erase(windows_.begin() + (kept - windows_.data()));
            return;
        }
        if (kept != nullptr) {
            memcpy(records, kept->records.data(), bytes);
            kept->lastUse = ++useClock_;
            kept->ahead = false;
            return;
        }
        render(view.subsample, window, records);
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
        render(view.subsample, PixelRect{window.x, y - run + 1, window.width, run}, records + row * pitch);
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
    render(column.view.subsample, PixelRect{column.x, from, column.width, to - from}, strip_.data());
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

HeldRegions::Page KeptRows::regionPage(const View& view)
{
    return HeldRegions::Page{view.page, view.subsample, view.pageWidth, view.pageHeight};
}

bool KeptRows::turnWindow(HeldRegions::Likely& window) const
{
    const View& view = lastView_;
    int subsample = view.subsample;
    if (!served_ || turn_.page != view.page + (turn_.forward ? 1 : -1) || subsample < 1)
        return false;
    int width = turn_.fullWidth / subsample, height = turn_.fullHeight / subsample;
    if (width <= 0 || height <= 0)
        return false;
    // As the reader turns: the column kept, to the next page's top or the
    // page before's bottom.
    SegmentWindow next = segmentWindow(turn_.fullWidth, turn_.fullHeight, subsample, kScreenWidth, kScreenHeight,
                                       turn_.forward ? 0 : clampOffset(height, height, kScreenHeight));
    window = HeldRegions::Likely{HeldRegions::Page{turn_.page, subsample, width, height},
                                 PixelRect{clampOffset(lastWindow_.x, width, kScreenWidth), next.bottomOffset,
                                           next.width, next.rows}};
    return true;
}

bool KeptRows::regionsAhead() const
{
    HeldRegions::Likely turn;
    return served_ && (!keeps(lastView_, lastWindow_) || turnWindow(turn));
}

std::vector<HeldRegions::Likely> KeptRows::likelyWindows() const
{
    std::vector<HeldRegions::Likely> likely;
    HeldRegions::Likely turn;
    bool turning = turnWindow(turn);
    if (!served_ || keeps(lastView_, lastWindow_)) {
        if (turning)
            likely.push_back(turn);
        return likely;
    }
    const View& view = lastView_;
    const PixelRect& shown = lastWindow_;
    HeldRegions::Page page = regionPage(view);
    auto at = [&](int x, int y) {
        return HeldRegions::Likely{page, PixelRect{clampOffset(x, view.pageWidth, shown.width),
                                                   clampOffset(y, view.pageHeight, shown.height), shown.width,
                                                   shown.height}};
    };
    // The window a zoom to `subsample` shows: the view keeps its offsets
    // from the page's top left, clamped to the page at the new subsample.
    auto zoomed = [&](int subsample) {
        int width = view.fullWidth / subsample, height = view.fullHeight / subsample;
        int top = view.pageHeight - shown.y - shown.height;
        int x = clampOffset(shown.x, width, kScreenWidth);
        SegmentWindow next = segmentWindow(view.fullWidth, view.fullHeight, subsample, kScreenWidth, kScreenHeight,
                                           clampOffset(top, height, kScreenHeight));
        return HeldRegions::Likely{HeldRegions::Page{view.page, subsample, width, height},
                                   PixelRect{x, next.bottomOffset, next.width, next.rows}};
    };
    std::vector<HeldRegions::Likely> zooms;
    for (int direction : {lastZoom_, -lastZoom_}) {
        int subsample = view.subsample + direction;
        if (view.fullWidth > 0 && view.fullHeight > 0 && subsample >= 1 && subsample <= kMaxViewerSubsample &&
            view.fullWidth / subsample > 0 && view.fullHeight / subsample > 0)
            zooms.push_back(zoomed(subsample));
    }
    // The same press again first: after a zoom the next zoom (the one back
    // where the view can zoom no further that way), else the same step
    // along one axis (not a jump).
    if (zoom_ != 0 && !zooms.empty())
        likely.push_back(zooms[0]);
    // At a column's end, where the same step shows the same window, the
    // reader goes on to the next column the way they went before; come to
    // the page's top or bottom sideways, they go down or up from it.
    const HeldRegions::Likely here = at(shown.x, shown.y);
    if (lastMoveX_ == 0 && lastMoveY_ != 0 && at(shown.x, shown.y + lastMoveY_).sameAs(here))
        likely.push_back(at(shown.x + across_ * kHorizontalStep, shown.y));
    if (sideways_ != 0 && (shown.y <= 0 || shown.y + shown.height >= view.pageHeight))
        likely.push_back(at(shown.x, shown.y + (shown.y <= 0 ? kVerticalStep : -kVerticalStep)));
    bool step = (lastMoveX_ == 0) != (lastMoveY_ == 0);
    if (step)
        likely.push_back(
            at(shown.x + stepAgain(lastMoveX_, kHorizontalStep), shown.y + stepAgain(lastMoveY_, kVerticalStep)));
    likely.push_back(here);
    likely.push_back(at(shown.x, shown.y + vertical_ * kVerticalStep));
    likely.push_back(at(shown.x, shown.y - vertical_ * kVerticalStep));
    if (sideways_ != 0)
        likely.push_back(at(shown.x + sideways_ * kHorizontalStep, shown.y));
    for (const HeldRegions::Likely& next : zooms)
        likely.push_back(next);
    // Last, for a reader at the end of a column, the one to the right.
    if (sideways_ == 0)
        likely.push_back(at(shown.x + kHorizontalStep, shown.y));
    if (turning)
        likely.push_back(turn);
    return likely;
}

void KeptRows::releaseRegionsBesideTheShown()
{
    if (served_)
        regions_.keepOnly({HeldRegions::Likely{regionPage(lastView_), lastWindow_}});
    else
        regions_.clear();
}

bool KeptRows::nextWindowAhead(HeldRegions::Likely& next) const
{
    std::vector<HeldRegions::Likely> likely = likelyWindows();
    if (likely.empty() || keeps(lastView_, lastWindow_))
        return false;
    // The first that is not the window shown.
    const HeldRegions::Likely shownNow{regionPage(lastView_), lastWindow_};
    auto other = std::find_if(likely.begin(), likely.end(),
                              [&](const HeldRegions::Likely& window) { return !window.sameAs(shownNow); });
    if (other == likely.end())
        return false;
    next = *other;
    const PixelRect& window = next.window;
    if (window.width <= 0 || window.height <= 0)
        return false;
    for (const Window& kept : windows_)
        if (kept.view.page == next.page.number && kept.view.subsample == next.page.subsample &&
            kept.window.x == window.x && kept.window.y == window.y && kept.window.width == window.width &&
            kept.window.height == window.height)
            return false;
    size_t pixels = static_cast<size_t>(window.width) * static_cast<size_t>(window.height);
    return regions_.missingPixels(next.page, window) > kAloneFirst * pixels;
}

void KeptRows::adoptWindowAhead(const HeldRegions::Likely& window, const RecordBuffer& records)
{
    HeldRegions::Likely now;
    size_t bytes = pitchOf(window.window.width) * static_cast<size_t>(window.window.height);
    // Still the window a press most likely shows next.
    if (!nextWindowAhead(now) || !now.sameAs(window) || records.size != bytes)
        return;
    View view = lastView_;
    view.page = window.page.number;
    view.subsample = window.page.subsample;
    view.pageWidth = window.page.width;
    view.pageHeight = window.page.height;
    // Where the heap is full (the device's), the window is not kept.
    try {
        Window& made = newWindow(view, window.window);
        memcpy(made.records.data(), records.data(), bytes);
        made.ahead = true;
    } catch (const std::bad_alloc&) {
        windows_.pop_back();
    }
}

bool KeptRows::nextRegion(HeldRegions::Cell& cell) const
{
    std::vector<HeldRegions::Likely> likely = likelyWindows();
    return regions_.nextCell(likely, cell);
}

bool KeptRows::wantsRegion(const HeldRegions::Cell& cell) const
{
    return HeldRegions::wanted(likelyWindows(), cell);
}

void KeptRows::adoptRegion(const HeldRegions::Cell& cell, RecordBuffer&& records)
{
    regions_.adopt(cell, std::move(records), likelyWindows());
}

bool KeptRows::workAhead(const Render& render)
{
    if (!served_)
        return false;
    if (!keeps(lastView_, lastWindow_)) {
        HeldRegions::Cell cell;
        if (!nextRegion(cell))
            return false;
        strip_.resize(HeldRegions::renderedBytesOf(cell));
        render(cell.page.subsample, cell.renderedRect(), strip_.data());
        regions_.adopt(cell, strip_.data(), likelyWindows());
        return true;
    }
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
    return bytes + regions_.bytesHeld();
}
