#pragma once

#include <cstdint>

// The highlighted row of a list shown a screenful at a time, and which rows
// the screen shows: the screenful that holds the highlighted row, so that a
// screenful's move keeps the highlight at the same height.
struct ListCursor {
    int32_t row;           // the highlighted row; 0 in an empty list
    int32_t count;         // rows in the list
    int32_t rowsPerScreen; // at least 1

    // Moves the highlight by `rows` (negative: up), stopping at either end.
    void move(int32_t rows);
    // The first row shown and how many follow it on the screen.
    int32_t firstShown() const;
    int32_t shownCount() const;
};

// The scroll indicator in a track of `trackHeight` pixels: where its thumb
// starts and how tall it is; a list that fits one screen fills the track.
// The thumb is at least `minimumHeight` tall and ends at the track's end on
// the last screenful.
struct ScrollThumb {
    int32_t top;
    int32_t height;
};
ScrollThumb scrollThumb(const ListCursor& cursor, int32_t trackHeight, int32_t minimumHeight);
