#include "tests/e2e/test_document.h"

#include <cstdint>
#include <stdexcept>

#include "tests/support/test_support.h"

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

// Bilevel pages as PBM (1 is black), packed eight pixels to a byte.
std::string drawBilevel(int page, const TestPage& size)
{
    std::string data =
        "P4\n" + std::to_string(size.width) + " " + std::to_string(size.height) + "\n";
    const int rowBytes = (size.width + 7) / 8;
    for (int y = 0; y < size.height; ++y) {
        std::string row(static_cast<size_t>(rowBytes), '\0');
        for (int x = 0; x < size.width; ++x) {
            if (inked(page, x, y))
                row[static_cast<size_t>(x / 8)] =
                    static_cast<char>(row[static_cast<size_t>(x / 8)] | (0x80 >> (x % 8)));
        }
        data += row;
    }
    return data;
}

// Colour pages as PPM: each cell in its own colour, the ink dark blue.
std::string drawColour(int page, const TestPage& size)
{
    std::string data =
        "P6\n" + std::to_string(size.width) + " " + std::to_string(size.height) + "\n255\n";
    data.reserve(data.size() + static_cast<size_t>(size.width) * size.height * 3);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            int column = x / kCell, row = y / kCell;
            uint8_t rgb[3] = {static_cast<uint8_t>(90 + 25 * (column % 7)),
                              static_cast<uint8_t>(230 - 30 * (row % 6)),
                              static_cast<uint8_t>(120 + 40 * ((column + row) % 4))};
            if (inked(page, x, y)) {
                rgb[0] = 20;
                rgb[1] = 20;
                rgb[2] = 110;
            }
            data.append(reinterpret_cast<const char*>(rgb), 3);
        }
    }
    return data;
}

void runEncoder(const std::vector<std::string>& argv, const std::string& folder)
{
    ProcessResult result = runTool(argv, folder);
    if (!result.exited || result.exitStatus != 0)
        throw std::runtime_error(argv[0] + " failed: " + result.output);
}

} // namespace

void TestDocument::make(const std::string& folder, const std::string& name)
{
    std::vector<std::string> bundle = {"djvm", "-c", name};
    for (size_t i = 0; i < pages.size(); ++i) {
        const int page = static_cast<int>(i) + 1;
        const std::string stem = "page" + std::to_string(page);
        const TestPage& size = pages[i];
        if (size.colour) {
            writeFile(folder + "/" + stem + ".ppm", drawColour(page, size));
            runEncoder({"c44", stem + ".ppm", stem + ".djvu"}, folder);
        } else {
            writeFile(folder + "/" + stem + ".pbm", drawBilevel(page, size));
            runEncoder({"cjb2", stem + ".pbm", stem + ".djvu"}, folder);
        }
        bundle.push_back(stem + ".djvu");
    }
    runEncoder(bundle, folder);
    path = folder + "/" + name;
}
