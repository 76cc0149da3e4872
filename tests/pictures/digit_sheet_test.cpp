// The staged digit sheet, read back through SDL_LoadBMP as the viewer reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bmp_through_sdl.h"

namespace {

// The sheet is a grid of square cells: digit d starts at x = 60 * d, the blank cell follows as the
// eleventh column, plain digits fill the row at y = 0 and cursor digits the row at y = 60.
constexpr int kCell = 60;
constexpr int kBlankX = 600;
// Inside this margin a cursor cell is all tile and digit.
constexpr int kTileInset = 8;

// Which pixels of a cell hold the digit: light ones on the plain row, dark ones
// on the cursor row; inset pixels at each edge are left out.
std::vector<bool> inkMask(const Picture& sheet, int cellX, int cellY, bool darkInk, int inset)
{
    // Filled row by row, giving a square of side kCell - 2 * inset: 60 by 60 without an inset, 44
    // by 44 = 1936 entries with an inset of 8. inkBox relies on this order.
    std::vector<bool> mask;
    for (int y = cellY + inset; y < cellY + kCell - inset; ++y)
        for (int x = cellX + inset; x < cellX + kCell - inset; ++x)
            mask.push_back(darkInk ? sheet.at(x, y).luminance() < 128 : sheet.at(x, y).luminance() >= 128);
    return mask;
}

// Both masks have to come from the same inset, because b is indexed up to the length of a.
int differingPixels(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

int inkPixels(const std::vector<bool>& mask)
{
    return static_cast<int>(std::count(mask.begin(), mask.end(), true));
}

// The starting values make the first ink pixel set all four sides. Without ink, right - left + 1
// stays far below zero, so a size check fails instead of passing by chance.
struct InkBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// side has to be the mask's own side, kCell - 2 * inset. Adding the inset turns mask positions
// into cell positions: column 0 of a mask with inset 8 is column 8 of the cell.
InkBox inkBox(const std::vector<bool>& mask, int side, int inset)
{
    InkBox box;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (mask[static_cast<std::size_t>(y) * side + x]) {
                box.left = std::min(box.left, x + inset);
                box.right = std::max(box.right, x + inset);
                box.top = std::min(box.top, y + inset);
                box.bottom = std::max(box.bottom, y + inset);
            }
    return box;
}

class DigitSheet : public ::testing::Test {
protected:
    // Loads the sheet once for all tests, which share it and just read it. A failed load is
    // reported by SetUp.
    static void SetUpTestSuite() { sheet = loadBmpThroughSdl(STAGE_DIR "/digits.bmp", loadError); }

    void SetUp() override
    {
        // A failed assertion here keeps the test's body from running, so the bodies can use sheet
        // without checking it. The two sizes, 660 by 120, cover every cell they read.
        ASSERT_TRUE(sheet) << "digits.bmp: " << loadError;
        ASSERT_GE(sheet->width, 11 * kCell);
        ASSERT_GE(sheet->height, 2 * kCell);
    }

    static std::optional<Picture> sheet;
    static std::string loadError;
};

std::optional<Picture> DigitSheet::sheet;
std::string DigitSheet::loadError;

TEST_F(DigitSheet, BlankCellIsBlack)
{
    for (int y = 0; y < kCell; ++y)
        for (int x = kBlankX; x < kBlankX + kCell; ++x)
            ASSERT_EQ(sheet->at(x, y), (Rgb{0, 0, 0})) << "at " << x << ", " << y;
}

TEST_F(DigitSheet, PlainDigitsAreLightOnBlack)
{
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE("digit " + std::to_string(digit));
        int black = 0;
        for (int y = 0; y < kCell; ++y) {
            for (int x = digit * kCell; x < (digit + 1) * kCell; ++x) {
                const Rgb pixel = sheet->at(x, y);
                black += pixel == Rgb{0, 0, 0};
                // A border two pixels wide has to be pure black: for digit 1 these are columns 60,
                // 61, 118 and 119, and rows 0, 1, 58 and 59.
                const bool onEdge =
                    y < 2 || y >= kCell - 2 || x < digit * kCell + 2 || x >= (digit + 1) * kCell - 2;
                if (onEdge) {
                    ASSERT_EQ(pixel, (Rgb{0, 0, 0})) << "at " << x << ", " << y;
                }
            }
        }
        // More than 1980 of the 3600 pixels have to be pure black, and between 180 and 1440 light.
        // Black and ink do not add up to the cell, since dark greys count as neither.
        EXPECT_GT(black, kCell * kCell * 55 / 100);
        const int ink = inkPixels(inkMask(*sheet, digit * kCell, 0, false, 0));
        EXPECT_GT(ink, kCell * kCell * 5 / 100);
        EXPECT_LT(ink, kCell * kCell * 40 / 100);
    }
}

TEST_F(DigitSheet, EveryDigitDiffersFromEveryOtherInBothRows)
{
    for (int row = 0; row < 2; ++row) {
        const bool cursorRow = row == 1;
        // On the cursor row ink means dark, so anything dark around the tile would count as digit
        // without the inset.
        const int inset = cursorRow ? kTileInset : 0;
        for (int a = 0; a <= 9; ++a) {
            // Starts after a, so each of the 45 pairs is compared once per row.
            for (int b = a + 1; b <= 9; ++b) {
                SCOPED_TRACE("row " + std::to_string(row) + ", digits " + std::to_string(a) + " and " +
                             std::to_string(b));
                const int differing =
                    differingPixels(inkMask(*sheet, a * kCell, row * kCell, cursorRow, inset),
                                    inkMask(*sheet, b * kCell, row * kCell, cursorRow, inset));
                EXPECT_GT(differing, 100);
            }
        }
    }
}

// The cursor cell is a bright tile on which the same digit stands out dark.
TEST_F(DigitSheet, CursorCellIsTheSameDigitInverted)
{
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE("digit " + std::to_string(digit));
        const int cellArea = kCell * kCell;
        const int plainLight = inkPixels(inkMask(*sheet, digit * kCell, 0, false, 0));
        // Counts light pixels on the cursor row too, so here it measures the tile, not the digit.
        const int cursorLight = inkPixels(inkMask(*sheet, digit * kCell, kCell, false, 0));
        EXPECT_LT(plainLight, cellArea * 40 / 100);
        EXPECT_GT(cursorLight, cellArea * 60 / 100);

        const std::vector<bool> plainInk = inkMask(*sheet, digit * kCell, 0, false, kTileInset);
        const std::vector<bool> cursorInk = inkMask(*sheet, digit * kCell, kCell, true, kTileInset);
        // Shared ink over combined ink measures how alike the shapes are. Both masks use the same
        // inset, so equal indexes mean equal places in the cell.
        int both = 0, either = 0;
        for (std::size_t i = 0; i < plainInk.size(); ++i) {
            both += plainInk[i] && cursorInk[i];
            either += plainInk[i] || cursorInk[i];
        }
        // Guards the division below, which would be by zero if both cells had no ink.
        ASSERT_GT(either, 0);
        // Integer division rounds down, so 81 percent is needed: 403 shared of 500 gives 80 and
        // fails.
        EXPECT_GT(100 * both / either, 80) << "the cursor's digit does not have the plain digit's shape";
    }
}

TEST_F(DigitSheet, DigitsAreLargeAndCentredInTheirCells)
{
    for (int row = 0; row < 2; ++row) {
        const bool cursorRow = row == 1;
        const int inset = cursorRow ? kTileInset : 0;
        const int side = kCell - 2 * inset;
        for (int digit = 0; digit <= 9; ++digit) {
            SCOPED_TRACE("row " + std::to_string(row) + ", digit " + std::to_string(digit));
            const InkBox box =
                inkBox(inkMask(*sheet, digit * kCell, row * kCell, cursorRow, inset), side, inset);
            // At least 36 pixels high and 21 wide, except for the narrow 1, which needs 12.
            EXPECT_GE(box.bottom - box.top + 1, kCell * 60 / 100);
            EXPECT_GE(box.right - box.left + 1, digit == 1 ? kCell / 5 : kCell * 35 / 100);
            // The centre of pixels 0 to 59 is 29.5, so the box's centre may lie from 25.5 to 33.5.
            // A box from 12 to 47 is exactly centred.
            EXPECT_NEAR((box.left + box.right) / 2.0, (kCell - 1) / 2.0, 4.0);
            EXPECT_NEAR((box.top + box.bottom) / 2.0, (kCell - 1) / 2.0, 4.0);
        }
    }
}

} // namespace
