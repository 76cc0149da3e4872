#pragma once

#include <cstdint>
#include <string>

#include "tests/support/screen_picture.h"
#include "tests/tools/window_request.h"

// The renderer's records read back into a window of 5-6-5 pixels; false when
// `records` is not exactly height records of 3 x width bytes.
// `paddingIsZero` tells whether the last third of every record was zero.
bool readRecords(const std::string& records, int width, int height, ScreenPicture& window,
                 bool& paddingIsZero);

// DjVuLibre's own rendering of the same window, with ddjvu -format=ppm,
// converted to 5-6-5 by rounding each channel to the nearest level.
// Throws when ddjvu fails.
ScreenPicture referenceWindow(const WindowRequest& request, const std::string& document);

// Pixels of `ours` that differ from `reference` by more than `tolerance`
// levels in any channel; windows of different sizes differ everywhere.
long countMismatches(const ScreenPicture& ours, const ScreenPicture& reference, int tolerance = 1);

constexpr uint16_t kWhite565 = 0xFFFF;
