/*
 * Draws one-bit pages for the tests and writes them out as PBM. Two generators compose their pages
 * from the clipped fill and clear, so they may place shapes near or over an edge without checks.
 * Neither uses outside state: the same arguments give the same page.
 */
#include "tests/support/bitmap.h"

#include <algorithm>

// The far ends are exclusive, so a bar starting at column -1 with width 3 paints columns 0 and 1.
// A width or height of 0 or less paints nothing.
void Bitmap::fill(int x, int y, int w, int h)
{
    for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
        for (int column = std::max(x, 0); column < std::min(x + w, width); ++column)
            black[static_cast<size_t>(row) * width + column] = true;
}

void Bitmap::clear(int x, int y)
{
    if (x >= 0 && x < width && y >= 0 && y < height)
        black[static_cast<size_t>(y) * width + x] = false;
}

std::string Bitmap::pbmBytes() const
{
    std::string bytes = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 8) {
            // Collects eight pixels, leftmost in the highest bit. At the row's end the width test
            // comes before the pixel access, which would otherwise read on into the next row, and
            // the spare bits become 0.
            unsigned char packed = 0;
            for (int bit = 0; bit < 8; ++bit)
                packed = static_cast<unsigned char>(packed << 1 | (x + bit < width && at(x + bit, y) ? 1 : 0));
            bytes += static_cast<char>(packed);
        }
    }
    return bytes;
}

Bitmap asymmetricBitmap(int width, int height)
{
    Bitmap page(width, height);
    page.fill(10, 8, 60, 32);                       // large block, top left
    page.fill(width - 30, height - 25, 18, 15);     // small block, bottom right
    page.fill(width / 2, 15, width / 2 - 20, 3);    // bar along the top, right half
    page.fill(20, height / 2, 3, height / 2 - 15);  // tick down the left, lower half
    for (int y = 0; y < height; ++y) {              // diagonal from the top-left corner
        // Scales the row to the width: on a 200x100 page, row 50 gives x = 100 and paints columns
        // 99 to 101.
        int x = y * width / height;
        page.fill(x - 1, y, 3, 1);
    }
    for (int y = height / 3; y < height / 3 + 30; ++y) // checkers right of the centre
        for (int x = width / 2 + 10; x < width / 2 + 55; ++x)
            if ((x / 3 + y / 3) % 2 == 0)
                page.fill(x, y, 1, 1);
    return page;
}

Bitmap textPageBitmap(int width, int height, int seed)
{
    Bitmap page(width, height);
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    auto next = [&state](int range) {
        // Unsigned arithmetic wraps, so the sequence is repeatable for a seed. The result is taken
        // from the upper bits, since the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(range));
    };
    int margin = width / 12;
    page.fill(margin / 2, margin / 2, width - margin, 2); // frame
    page.fill(margin / 2, height - margin / 2, width - margin, 2);
    page.fill(margin / 2, margin / 2, 2, height - margin);
    page.fill(width - margin / 2, margin / 2, 2, height - margin);
    for (int line = margin + 20; line + 16 < height - margin; line += 24) {
        int x = margin + (line == margin + 20 ? 40 : 0);
        while (x < width - margin - 20) {
            // Words are 10 to 79 pixels wide, made of 7-pixel letters every 9 pixels. The last one
            // may run into the margin.
            int word = 10 + next(70);
            for (int letter = 0; letter < word; letter += 9) {
                int tall = next(4) == 0 ? 5 : 0;
                page.fill(x + letter, line - tall, 7, 12 + tall);
                page.clear(x + letter + 3, line + 4);
            }
            x += word + 8;
        }
    }
    page.fill(width - margin - 40, height - margin - 10, 30, 8); // page mark
    return page;
}
