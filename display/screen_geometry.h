#pragma once

#include <cstdint>

#include "display/picker_cells.h"

// The GP2X display and every figure that follows from its size: the video
// mode, the coarse scroll steps, the picker's place and the splash picture's
// size all read it here. Plain constants, so tools, tests and benchmarks can
// include it without SDL.

constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 240;
constexpr int32_t kScreenBitsPerPixel = 16;

// A coarse step keeps this many pixels of the window before it in view.
constexpr int32_t kStepOverlap = 10;
constexpr int32_t kCoarseVerticalStep = kScreenHeight - kStepOverlap;  // 230
constexpr int32_t kCoarseHorizontalStep = kScreenWidth - kStepOverlap; // 310
constexpr int32_t kFineStep = 10;

// The picker's four digit cells, side by side in the middle of the screen.
constexpr int32_t kPickerDigitCount = 4;
constexpr int32_t kPickerLeft = (kScreenWidth - kPickerDigitCount * kCellSize) / 2; // 40
constexpr int32_t kPickerTop = (kScreenHeight - kCellSize) / 2;                     // 90
