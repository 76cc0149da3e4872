#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A bitonal page drawn by the tests, top row first; true is black. One bit
// a pixel, for the bitonal encoder and a compound page's mask; a Picture
// holds colours.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<bool> black;
    Bitmap(int width, int height) : width(width), height(height), black(static_cast<size_t>(width) * height) {}
    void fill(int x, int y, int w, int h); // clipped to the page
    void clear(int x, int y);
    bool at(int x, int y) const { return black[static_cast<size_t>(y) * width + x]; }
    // As binary PBM (1 is black, eight pixels a byte), for cjb2.
    std::string pbmBytes() const;
};

// No two of its corners look alike and fine detail sits off the centre, so a
// window that is flipped, turned or shifted by one pixel shows.
Bitmap asymmetricBitmap(int width, int height);
// Lines of word-like blocks, a frame and a page mark: what a scanned book
// page looks like to the coder.
Bitmap textPageBitmap(int width, int height, int seed);
