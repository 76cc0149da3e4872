#pragma once

#include <cstdint>

// One page's full-resolution size, as the structure dump states it. Fields
// whose accessor carries the plain name end in an underscore.
struct PageInfo {
    int32_t dpi;
    int32_t height_;
    int32_t width_;

    // Width, height and dpi, in the order the dump's page line gives them.
    PageInfo(int32_t width, int32_t height, int32_t dpi);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
};
