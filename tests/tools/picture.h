#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A colour picture drawn by the tests: RGB bytes, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Smooth colour ramps with a few hard edges.
Picture colourPicture(int width, int height);
