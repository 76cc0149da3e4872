#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/window_request.h"

// A window read back from the renderer's records, pixels as 5-6-5 values.
struct Rgb565Window {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels; // top row first
    bool paddingIsZero = true;    // the last third of every record
    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False when `records` is not exactly height records of 3 x width bytes.
bool readRecords(const std::string& records, int width, int height, Rgb565Window& window);

// DjVuLibre's own rendering of the same window, with ddjvu -format=ppm,
// converted to 5-6-5 by rounding each channel to the nearest level.
// Throws when ddjvu fails.
Rgb565Window referenceWindow(const WindowRequest& request, const std::string& document);

// Pixels of `ours` that differ from `reference` by more than `tolerance`
// levels in any channel; windows of different sizes differ everywhere.
long countMismatches(const Rgb565Window& ours, const Rgb565Window& reference, int tolerance = 1);

constexpr uint16_t kWhite565 = 0xFFFF;
