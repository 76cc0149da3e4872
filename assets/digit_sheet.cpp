#include "digit_sheet.h"

#include <string>

#include "stroke_font.h"

namespace {

const Colour black{0, 0, 0};
const Colour plainInk{236, 236, 236};
const Colour cursorTile{255, 184, 28};

// The picker puts cells side by side, so the tile keeps a margin that leaves
// black between a cursor cell and its neighbours.
constexpr int kTileMargin = 2;
constexpr double kTileRadius = 9;
constexpr double kCapHeight = 42;
constexpr double kStrokeWidth = 6.5;

void drawDigit(Raster& sheet, int digit, int cellX, int cellY, Colour ink)
{
    const StrokeText glyph{std::to_string(digit), kCapHeight, kStrokeWidth};
    const double x = cellX + (kDigitCellSize - glyph.width()) / 2;
    const double top = cellY + (kDigitCellSize - kCapHeight) / 2;
    glyph.draw(sheet, x, top, ink);
}

} // namespace

Raster drawDigitSheet()
{
    Raster sheet(kDigitSheetWidth, kDigitSheetHeight, black);
    for (int digit = 0; digit <= 9; ++digit) {
        const int cellX = digit * kDigitCellSize;
        drawDigit(sheet, digit, cellX, 0, plainInk);
        sheet.fillRoundedRect(cellX + kTileMargin, kDigitCellSize + kTileMargin,
                              kDigitCellSize - 2 * kTileMargin, kDigitCellSize - 2 * kTileMargin, kTileRadius,
                              cursorTile);
        drawDigit(sheet, digit, cellX, kDigitCellSize, black);
    }
    return sheet;
}
