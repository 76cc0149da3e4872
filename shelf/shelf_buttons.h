#pragma once

#include <cstdint>

#include "shelf/list_cursor.h"

// What each GP2X joystick button does on the library screen (the host's
// keys reach it as the same buttons, platform/key_buttons.h): moves the
// highlight by rows and by screenfuls, or ends the screen with the
// highlighted book chosen or with none.
enum class ShelfOutcome { Stay, Choose, Leave };

struct ShelfButton {
    int32_t button; // as app/button_table.h numbers them
    int32_t rows;
    int32_t screens;
    ShelfOutcome outcome;
};

// One row per button that does something; the others do nothing. The
// diagonals move as the vertical direction they contain; Left and Right,
// with nothing to scroll sideways, move a screenful as L and R do. X, which
// Escape stands for on a desktop, leaves as Start does.
inline constexpr ShelfButton kShelfButtons[] = {
    {0, -1, 0, ShelfOutcome::Stay},  // Up
    {1, -1, 0, ShelfOutcome::Stay},  // Up-Left
    {2, 0, -1, ShelfOutcome::Stay},  // Left
    {3, 1, 0, ShelfOutcome::Stay},   // Down-Left
    {4, 1, 0, ShelfOutcome::Stay},   // Down
    {5, 1, 0, ShelfOutcome::Stay},   // Down-Right
    {6, 0, 1, ShelfOutcome::Stay},   // Right
    {7, -1, 0, ShelfOutcome::Stay},  // Up-Right
    {8, 0, 0, ShelfOutcome::Leave},  // Start
    {10, 0, -1, ShelfOutcome::Stay}, // L
    {11, 0, 1, ShelfOutcome::Stay},  // R
    {13, 0, 0, ShelfOutcome::Choose}, // B
    {14, 0, 0, ShelfOutcome::Leave}, // X
};

// The row of `button`; a button without one moves nothing and stays.
ShelfButton shelfButton(int32_t button);

// Carries out one press on the list: moves the highlight and says whether
// the screen ends. Choosing in an empty list stays.
ShelfOutcome pressShelfButton(ListCursor* cursor, int32_t button);
