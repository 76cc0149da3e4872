#pragma once

#include <cstdint>

// The GP2X screen's size and the view's steps across it: what the viewer
// shows and what the tools render and keep ahead for it. Plain constants,
// so the display, the tools, tests and benchmarks share them.

constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 240;
constexpr int32_t kScreenBitsPerPixel = 16;

// A coarse step keeps this many pixels of the window before it in view.
constexpr int32_t kStepOverlap = 10;
constexpr int32_t kCoarseVerticalStep = kScreenHeight - kStepOverlap;  // 230
constexpr int32_t kCoarseHorizontalStep = kScreenWidth - kStepOverlap; // 310
constexpr int32_t kFineStep = 10;
