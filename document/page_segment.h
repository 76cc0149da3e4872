#pragma once

#include <cstdint>

// One rendered window of a page: the renderer's rows exactly as they came
// through the pipe, and what the screen needs to wrap them in a surface
// without copying. Each row is `pitch` = 3 x `width` bytes, of which the
// first 2 x `width` are the pixels.
struct PageSegment {
    uint8_t* pixels;
    int32_t byteSize;
    int32_t rows;
    int32_t pitch;
    int32_t width;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;

    // Takes over `pixels`, which must come from malloc.
    PageSegment(uint8_t* pixels, int32_t rows, int32_t width, int32_t pitch, uint32_t redMask,
                uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);

    // Frees the pixels; deleting a segment runs it.
    void release();
    ~PageSegment() { release(); }

    PageSegment(const PageSegment&) = delete;
    PageSegment& operator=(const PageSegment&) = delete;
};
