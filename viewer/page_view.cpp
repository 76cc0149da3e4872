/*
 * Keeps the reading position and the one rendered segment that belongs to it. Scrolling and
 * zooming change an offset or the subsample and then call show, which brings the whole state into
 * range before it saves and renders. Scrolling is clamped against the scaled size that the last
 * show stored, so a first show has to come before it.
 */
#include "viewer/page_view.h"

#include <algorithm>

#include "app/app_context.h"
#include "document/document.h"
#include "protocol/render_request.h"

namespace {
// kShowPrevious starts this far down; the clamp brings it to the page's bottom.
constexpr int32_t kBottomOfPage = 99999;
} // namespace

void resolveShowTarget(int32_t target, int32_t* page, int32_t* yOffset)
{
    switch (target) {
    case kShowNext:
        // The last page has no successor; the page clamp keeps it in range.
        *page = *page < INT32_MAX ? *page + 1 : *page;
        *yOffset = 0;
        break;
    case kShowPrevious:
        *page = *page > INT32_MIN ? *page - 1 : *page;
        *yOffset = kBottomOfPage;
        break;
    case kShowCurrent:
        break;
    // Takes any other number as a page, even zero or a stray negative; show then clamps those to
    // page 1.
    default:
        *page = target;
        break;
    }
}

void PageView::init(int32_t screenWidth, int32_t screenHeight, int32_t page, int32_t subsample,
                    int32_t xOffset, int32_t yOffset)
{
    // The scaled size stays zero until show has looked up the page.
    scaledHeight = 0;
    segment = nullptr;
    this->page = page;
    scaledWidth = 0;
    this->screenWidth = screenWidth;
    this->screenHeight = screenHeight;
    this->xOffset = xOffset;
    this->yOffset = yOffset;
    this->subsample = subsample;
}

int32_t PageView::clampPage(int32_t p) const
{
    if (p <= 0)
        return 1;
    return std::min(p, g_document->pageCount());
}

int32_t PageView::clampSubsample(int32_t s) const
{
    if (s <= 0)
        return 1;
    return std::min<int32_t>(s, kMaxViewerSubsample);
}

int32_t PageView::clampX(int32_t x) const
{
    return clampOffset(x, scaledWidth, screenWidth);
}

int32_t PageView::clampY(int32_t y) const
{
    return clampOffset(y, scaledHeight, screenHeight);
}

void PageView::show(int32_t target)
{
    int32_t wanted = page;
    resolveShowTarget(target, &wanted, &yOffset);
    // Clamped before it indexes the pages below. At either end the page stays but the offset still
    // moves: next on the last page goes to its top, previous on page 1 to its bottom.
    page = clampPage(wanted);
    subsample = clampSubsample(subsample);

    // The offsets are bounded by the page about to be shown, not by the one
    // rendered last, so a page turn onto a larger page can scroll all of it.
    const PageInfo* shown = g_document->pages[page - 1];
    // The subsample is at least 1 by now, so the division is valid. It rounds down, as placeWindow
    // does for the viewer's page.
    scaledHeight = shown->height() / subsample;
    scaledWidth = shown->width() / subsample;
    xOffset = clampX(xOffset);
    yOffset = clampY(yOffset);

    g_document->writePosition(page, subsample, xOffset, yOffset);

    // The old segment is freed before the new one is made, so this view does not hold both; the
    // null keeps the pointer from dangling meanwhile.
    delete segment;
    segment = nullptr;
    segment = g_document->renderSegment(page, subsample, screenWidth, screenHeight, xOffset,
                                        yOffset);
    g_app->redraw();
}

bool PageView::scrollUp(int32_t step)
{
    int32_t before = yOffset;
    // The sum is made in 64 bits and cut to the int32_t range, so a huge step cannot overflow
    // before the clamp.
    yOffset = clampY(int32_t(std::max<int64_t>(INT32_MIN, int64_t{yOffset} - step)));
    if (yOffset == before)
        return false;
    // A plain page number leaves yOffset as just set.
    show(page);
    return true;
}

bool PageView::scrollDown(int32_t step)
{
    int32_t before = yOffset;
    yOffset = clampY(int32_t(std::min<int64_t>(INT32_MAX, int64_t{yOffset} + step)));
    if (yOffset == before)
        return false;
    show(page);
    return true;
}

void PageView::scrollLeft(int32_t step)
{
    int32_t before = xOffset;
    xOffset = clampX(int32_t(std::max<int64_t>(INT32_MIN, int64_t{xOffset} - step)));
    if (xOffset != before)
        show(page);
}

void PageView::scrollRight(int32_t step)
{
    int32_t before = xOffset;
    xOffset = clampX(int32_t(std::min<int64_t>(INT32_MAX, int64_t{xOffset} + step)));
    if (xOffset != before)
        show(page);
}

void PageView::zoomIn()
{
    // At subsample 1 this stays 1, yet the page is shown again. The offsets keep their numbers and
    // are only clamped.
    subsample = clampSubsample(subsample - 1);
    show(page);
}

void PageView::zoomOut()
{
    subsample = clampSubsample(subsample + 1);
    show(page);
}

void PageView::release()
{
    // The struct has no destructor, so its owner must call this; a repeated call does nothing.
    delete segment;
    segment = nullptr;
}
