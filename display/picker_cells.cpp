/*
 * Maps four digits and a cursor position to source positions on the digit sheet, in one pass.
 */
#include "display/picker_cells.h"

PickerCells pickerCells(const int32_t digits[4], int32_t cursor)
{
    PickerCells cells;
    bool shown = false;
    for (int32_t i = 0; i < 4; ++i) {
        bool isCursor = cursor == i;
        int32_t d = digits[i];
        // Digits 0 0 4 0 with cursor 3 give blank, blank, (240, 0), (0, 60).
        if (d > 0 || isCursor)
            shown = true;
        if (shown) {
            cells.sourceX[i] = kCellSize * d;
            cells.sourceY[i] = isCursor ? kCellSize : 0;
        } else {
            cells.sourceX[i] = kBlankCellX;
            cells.sourceY[i] = 0;
        }
    }
    return cells;
}
