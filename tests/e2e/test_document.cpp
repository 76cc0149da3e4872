#include "tests/e2e/test_document.h"

#include <cstdint>

#include "tests/support/djvu_maker.h"

namespace {

constexpr int kCell = 40;
constexpr int kLine = 3;      // grid lines along each cell's top and left edge
constexpr int kMarkInset = 6; // from the cell's corner to its first bit square
constexpr int kMark = 4;      // side of one bit's square
constexpr int kMarkStep = 5;  // from one bit's square to the next
constexpr int kBits = 6;      // bits of each number, the highest first

// Whether (x, y) of page `page` is ink: the grid lines, and in each cell three
// rows of bit squares for the cell's column, its row and the page number.
bool inked(int page, int x, int y)
{
    const int cx = x % kCell, cy = y % kCell;
    if (cx < kLine || cy < kLine)
        return true;
    const int numbers[3] = {x / kCell, y / kCell, page};
    for (int line = 0; line < 3; ++line) {
        const int top = kMarkInset + line * kMarkStep * 2;
        if (cy < top || cy >= top + kMark)
            continue;
        const int bit = (cx - kMarkInset) / kMarkStep;
        if (cx < kMarkInset || (cx - kMarkInset) % kMarkStep >= kMark || bit >= kBits)
            return false;
        return ((numbers[line] >> (kBits - 1 - bit)) & 1) != 0;
    }
    return false;
}

// Bilevel pages: the grid and its marks in black.
Bitmap drawBilevel(int page, const TestPage& size)
{
    Bitmap drawn(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (inked(page, x, y))
                drawn.fill(x, y, 1, 1);
    return drawn;
}

// Colour pages: each cell in its own colour, the ink dark blue.
Picture drawColour(int page, const TestPage& size)
{
    Picture drawn(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            int column = x / kCell, row = y / kCell;
            drawn.set(x, y,
                      inked(page, x, y)
                          ? Rgb{20, 20, 110}
                          : Rgb{static_cast<uint8_t>(90 + 25 * (column % 7)),
                                static_cast<uint8_t>(230 - 30 * (row % 6)),
                                static_cast<uint8_t>(120 + 40 * ((column + row) % 4))});
        }
    }
    return drawn;
}

// The encoders' own default resolutions.
constexpr int kBilevelDpi = 300;
constexpr int kColourDpi = 100;

} // namespace

void TestDocument::make(const std::string& folder, const std::string& name)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < pages.size(); ++i) {
        const int page = static_cast<int>(i) + 1;
        const std::string file = folder + "/page" + std::to_string(page) + ".djvu";
        const TestPage& size = pages[i];
        files.push_back(size.colour ? encodeColour(file, drawColour(page, size), kColourDpi)
                                    : encodeBitonal(file, drawBilevel(page, size), kBilevelDpi));
    }
    path = bundlePages(folder + "/" + name, files);
}
