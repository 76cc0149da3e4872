#pragma once

#include <cstdint>

// The digit sheet's cells are 60 x 60: row 0 holds the digits 0 to 9 and,
// at x 600, the blank cell; row 1 the same digits in the cursor's look.
constexpr int32_t kCellSize = 60;
constexpr int32_t kBlankCellX = 600;

// Which sheet cell each of the four positions shows. Going left to right,
// positions are blank until the first nonzero digit or the cursor,
// whichever comes first; from there on every digit shows, zeros included.
struct PickerCells {
    int32_t sourceX[4];
    int32_t sourceY[4];
};

PickerCells pickerCells(const int32_t digits[4], int32_t cursor);
