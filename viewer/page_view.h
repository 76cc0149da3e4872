#pragma once

#include <cstdint>

#include "document/page_segment.h"
#include "protocol/segment_window.h"

// Targets of PageView::show besides plain page numbers.
constexpr int32_t kShowNext = -1;     // next page, from its top
constexpr int32_t kShowPrevious = -2; // previous page, from its bottom
constexpr int32_t kShowCurrent = -3;  // the current page again

// Which page, at which subsample, and which screen-sized window of it is
// shown; the window is counted in pixels of the page reduced by the
// subsample. Every change goes through `show`, which clamps, saves the
// reading position, renders and redraws.
struct PageView {
    int32_t scaledHeight;
    PageSegment* segment;
    int32_t page;
    int32_t scaledWidth;
    int32_t screenWidth;
    int32_t screenHeight;
    int32_t xOffset;
    int32_t yOffset;
    int32_t subsample;

    // Stores the values unchecked; the first show brings them into range.
    void init(int32_t screenWidth, int32_t screenHeight, int32_t page, int32_t subsample,
              int32_t xOffset, int32_t yOffset);

    void show(int32_t target);

    // Return whether the window moved (and the page was shown again).
    bool scrollUp(int32_t step);
    bool scrollDown(int32_t step);
    void scrollLeft(int32_t step);
    void scrollRight(int32_t step);
    void zoomIn();
    void zoomOut();

    int32_t clampPage(int32_t p) const;
    int32_t clampSubsample(int32_t s) const;
    int32_t clampX(int32_t x) const;
    int32_t clampY(int32_t y) const;

    void release();
};

// The page that `target` names from `page`, and the y offset it starts at
// (`yOffset` unchanged unless the target says otherwise). Not yet clamped.
void resolveShowTarget(int32_t target, int32_t* page, int32_t* yOffset);
