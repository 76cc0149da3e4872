/*
 * Works out which part of a requested window shows the reduced page, and where that part goes. The
 * page and render sizes come first; the clipping that follows uses only the rounded-down page
 * size. An early return leaves the fields not yet reached at zero and showsPage false.
 */
#include "tools/window_placement.h"

#include <algorithm>

WindowPlacement placeWindow(int fullWidth, int fullHeight, int subsample, const PixelRect& window)
{
    WindowPlacement placement;
    if (fullWidth <= 0 || fullHeight <= 0 || subsample <= 0)
        return placement;
    placement.pageWidth = fullWidth / subsample;
    placement.pageHeight = fullHeight / subsample;
    placement.renderWidth = (fullWidth + subsample - 1) / subsample;
    placement.renderHeight = (fullHeight + subsample - 1) / subsample;
    // In double, exactly as ddjvu computes it, so the rounding agrees too.
    double widthRatio = static_cast<double>(fullWidth) / placement.renderWidth;
    double heightRatio = static_cast<double>(fullHeight) / placement.renderHeight;
    // 1000 x 701 at subsample 3 starts as 334 x 234; the height ratio 2.9957 is the larger, so the
    // width drops to 333.
    if (widthRatio > heightRatio)
        placement.renderHeight = static_cast<int>(fullHeight / widthRatio);
    else
        placement.renderWidth = static_cast<int>(fullWidth / heightRatio);

    // Offsets and sizes each fit an int, their sums need not.
    using Edge = long long;
    Edge left = std::max<Edge>(window.x, 0);
    Edge right = std::min<Edge>(static_cast<Edge>(window.x) + window.width, placement.pageWidth);
    Edge bottom = std::max<Edge>(window.y, 0);
    Edge top = std::min<Edge>(static_cast<Edge>(window.y) + window.height, placement.pageHeight);
    if (left >= right || bottom >= top)
        return placement;

    placement.showsPage = true;
    placement.part.x = static_cast<int>(left);
    placement.part.y = static_cast<int>(bottom);
    placement.part.width = static_cast<int>(right - left);
    placement.part.height = static_cast<int>(top - bottom);
    placement.partColumn = static_cast<int>(left - window.x);
    // y counts up from the bottom but rows count down from the top: a window at y 90, 20 high, on
    // a page 100 high starts with 10 white rows.
    placement.partRow = static_cast<int>(static_cast<Edge>(window.y) + window.height - top);
    return placement;
}
