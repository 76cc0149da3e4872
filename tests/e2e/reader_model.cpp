/*
 * Follows a run of key presses without a viewer, keeping the page, offsets, reduction, picker
 * state and number of renders that should result. Keys that change the view end in one common
 * step, which settles the page, clamps the offsets to its reduced size and counts a render. That
 * step also stores the reduced sizes that scrolling relies on, so start has to come before the
 * first press.
 */
#include "tests/e2e/reader_model.h"

#include <algorithm>

#include "display/screen_geometry.h"
#include "protocol/render_request.h"
#include "tests/e2e/running_reader.h"
#include "viewer/page_view.h"

namespace {
// Fixed at the coarse step, so fine scrolling does not change how far "l" and "r" move.
constexpr int kPageTurnStep = kCoarseVerticalStep;
} // namespace

ReaderModel::ReaderModel(const std::vector<TestPage>& pages) : pages(pages) {}

void ReaderModel::start(int savedPage, int savedSubsample, int savedX, int savedY)
{
    page = savedPage;
    subsample = savedSubsample;
    x = savedX;
    y = savedY;
    show(savedPage);
}

std::string ReaderModel::positionFile() const
{
    return positionText(page, subsample, x, y);
}

void ReaderModel::show(int target)
{
    // The call gets copies that it may change through the pointers. The horizontal offset is not
    // passed, so it carries over from page to page until the clamp below.
    int32_t wanted = page;
    int32_t top = y;
    resolveShowTarget(target, &wanted, &top);
    y = top;
    page = std::clamp(static_cast<int>(wanted), 1, static_cast<int>(pages.size()));
    subsample = std::clamp(subsample, 1, kMaxViewerSubsample);
    // Bounded by the page being shown, as the test's document has it.
    const TestPage& size = pages[static_cast<size_t>(page - 1)];
    // Must follow the clamps of page and subsample, since the offsets are bounded by these sizes.
    scaledHeight = size.height / subsample;
    scaledWidth = size.width / subsample;
    x = clampOffset(x, scaledWidth, kScreenWidth);
    y = clampOffset(y, scaledHeight, kScreenHeight);
    ++renders;
}

bool ReaderModel::scrollVertically(int step)
{
    // False means the edge was already reached: nothing is rendered, and "l" and "r" take it as
    // the sign to turn the page.
    int moved = clampOffset(y + step, scaledHeight, kScreenHeight);
    if (moved == y)
        return false;
    y = moved;
    show(page);
    return true;
}

void ReaderModel::scrollHorizontally(int step)
{
    int moved = clampOffset(x + step, scaledWidth, kScreenWidth);
    if (moved == x)
        return;
    x = moved;
    show(page);
}

int ReaderModel::pickerValue() const
{
    return 1000 * digits[0] + 100 * digits[1] + 10 * digits[2] + digits[3];
}

void ReaderModel::stepDigit(int delta)
{
    // A digit does not carry into its neighbour, and a step to a missing page is undone: with 3
    // pages, 0003 stays at 3 on Up and 0001 stays at 1 on Down.
    int old = digits[cursor];
    digits[cursor] = std::clamp(old + delta, 0, 9);
    int value = pickerValue();
    if (value < 1 || value > static_cast<int>(pages.size()))
        digits[cursor] = old;
}

void ReaderModel::press(const std::string& key)
{
    const int vertical = fineScroll ? kFineStep : kCoarseVerticalStep;
    const int horizontal = fineScroll ? kFineStep : kCoarseHorizontalStep;
    // Tested before the picker, so the step size can be switched while picking, without a render.
    if (key == "y") {
        fineScroll = !fineScroll;
    } else if (picking) {
        if (key == "Up")
            stepDigit(+1);
        else if (key == "Down")
            stepDigit(-1);
        else if (key == "Left")
            cursor = std::max(cursor - 1, 0);
        else if (key == "Right")
            cursor = std::min(cursor + 1, 3);
        else if (key == "b" || key == "x") {
            picking = false;
            // Cancelling renders as well, because the page has to replace the picker on the
            // screen.
            show(key == "b" ? pickerValue() : kShowCurrent);
        }
    } else if (key == "Up") {
        scrollVertically(-vertical);
    } else if (key == "Down") {
        scrollVertically(vertical);
    } else if (key == "Left") {
        scrollHorizontally(-horizontal);
    } else if (key == "Right") {
        scrollHorizontally(horizontal);
    } else if (key == "l") {
        if (!scrollVertically(-kPageTurnStep))
            show(kShowPrevious);
    } else if (key == "r") {
        if (!scrollVertically(kPageTurnStep))
            show(kShowNext);
    } else if (key == "plus" || key == "minus") {
        // Plus lowers the subsample, as 1 is the full size. A press at either limit leaves it
        // unchanged but still counts a render.
        subsample = std::clamp(subsample + (key == "plus" ? -1 : 1), 1, kMaxViewerSubsample);
        show(page);
    } else if (key == "b") {
        // Opening counts no render and leaves the cursor where it last stood. Page 123 fills the
        // digits with 0, 1, 2, 3.
        picking = true;
        const int value = page;
        digits[0] = value / 1000;
        digits[1] = value % 1000 / 100;
        digits[2] = value % 100 / 10;
        digits[3] = value % 10;
    }
}
