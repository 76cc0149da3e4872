/*
 * Looks a button up in kShelfButtons and applies its row to the list cursor.
 */
#include "shelf/shelf_buttons.h"

ShelfButton shelfButton(int32_t button)
{
    for (const ShelfButton& row : kShelfButtons) {
        if (row.button == button)
            return row;
    }
    return {button, 0, 0, ShelfOutcome::Stay};
}

ShelfOutcome pressShelfButton(ListCursor* cursor, int32_t button)
{
    const ShelfButton row = shelfButton(button);
    // With nine rows to a screen, L moves 0 + -1 * 9 = -9 rows.
    cursor->move(row.rows + row.screens * cursor->rowsPerScreen);
    if (row.outcome == ShelfOutcome::Choose && cursor->count <= 0)
        return ShelfOutcome::Stay;
    return row.outcome;
}
