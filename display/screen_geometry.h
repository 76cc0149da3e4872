#pragma once

#include <cstdint>

#include "display/picker_cells.h"
#include "protocol/screen_size.h"

// The display's figures that follow from the screen's size, which lives
// with the tools' protocol (the video mode, the steps and the splash
// picture's size read it there): the picker's place. Plain constants, so
// tests and benchmarks can include it without SDL.

// The picker's four digit cells, side by side in the middle of the screen.
constexpr int32_t kPickerDigitCount = 4;
constexpr int32_t kPickerLeft = (kScreenWidth - kPickerDigitCount * kCellSize) / 2; // 40
constexpr int32_t kPickerTop = (kScreenHeight - kCellSize) / 2;                     // 90
