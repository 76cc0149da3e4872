#pragma once

#include "display/picker_cells.h"
#include "raster.h"

// The digit sheet that the page-number picker draws from, in 60 x 60 cells:
// row 0 the digits 0 to 9 and the blank cell at x 600, row 1 the same digits
// in the cursor's look (black on an amber tile). Everything else is black.

constexpr int kDigitCellSize = kCellSize; // the picker draws cells of this size
constexpr int kDigitSheetWidth = 11 * kDigitCellSize;
constexpr int kDigitSheetHeight = 2 * kDigitCellSize;

Raster drawDigitSheet();
