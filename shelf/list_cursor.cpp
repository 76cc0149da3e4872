/*
 * Moves a highlight through a list and derives the visible screenful and the scroll thumb from it.
 * Nothing about the screenful is stored: it follows from `row` on every call.
 */
#include "shelf/list_cursor.h"

#include <algorithm>

void ListCursor::move(int32_t rows)
{
    if (count <= 0) {
        row = 0;
        return;
    }
    // Summed in 64 bits, so a huge step cannot overflow before it is clamped.
    const int64_t moved = static_cast<int64_t>(row) + rows;
    row = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, count - 1));
}

int32_t ListCursor::firstShown() const
{
    const int32_t perScreen = std::max<int32_t>(rowsPerScreen, 1);
    // Integer division rounds down to a screenful's start: row 13 at 5 a screen gives 10.
    return row / perScreen * perScreen;
}

int32_t ListCursor::shownCount() const
{
    return std::clamp<int32_t>(count - firstShown(), 0, std::max<int32_t>(rowsPerScreen, 1));
}

ScrollThumb scrollThumb(const ListCursor& cursor, int32_t trackHeight, int32_t minimumHeight)
{
    const int32_t perScreen = std::max<int32_t>(cursor.rowsPerScreen, 1);
    if (cursor.count <= perScreen || trackHeight <= 0)
        return {0, std::max<int32_t>(trackHeight, 0)};
    const int64_t height = std::clamp<int64_t>(static_cast<int64_t>(trackHeight) * perScreen / cursor.count,
                                               std::min<int64_t>(minimumHeight, trackHeight), trackHeight);
    // The first shown row runs from 0 to the last screenful's first row.
    const int32_t lastFirst = (cursor.count - 1) / perScreen * perScreen;
    // With 25 rows, 10 a screen and a track of 200, the thumb is 80 tall and starts at 0, 60 or
    // 120. `lastFirst` is at least one screenful here, as shorter lists returned above.
    const int64_t top = (trackHeight - height) * cursor.firstShown() / lastFirst;
    return {static_cast<int32_t>(top), static_cast<int32_t>(height)};
}
