#pragma once

#include <cstddef>
#include <vector>

// A bitonal page drawn by the tests; true is black.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<bool> black;
    Bitmap(int width, int height) : width(width), height(height), black(static_cast<size_t>(width) * height) {}
    void fill(int x, int y, int w, int h); // clipped to the page
    void clear(int x, int y);
};

// No two of its corners look alike and fine detail sits off the centre, so a
// window that is flipped, turned or shifted by one pixel shows.
Bitmap asymmetricBitmap(int width, int height);
// Lines of word-like blocks, a frame and a page mark: what a scanned book
// page looks like to the coder.
Bitmap textPageBitmap(int width, int height, int seed);
