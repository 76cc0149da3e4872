/*
 * Builds the pictures and the command line that an end-to-end test holds against the real reader.
 * For a page, the sizes in the test document give a window rectangle, ddjvu renders that rectangle
 * into a PPM, and the result is cached and pasted onto a full screen. The logged command comes
 * from the same rectangle arithmetic, so picture and command describe the same window. The picker
 * needs no renderer: its cells are cut from the digit sheet read at construction.
 */
#include "tests/e2e/expected_screen.h"

#include <algorithm>
#include <stdexcept>

#include "display/screen_geometry.h"
#include "tests/support/test_support.h"
#include "tests/e2e/picture_files.h"

namespace {


struct Window {
    int width, rows, x, bottom; // bottom: from the reduced page's lower edge
};

// Turns an offset from the top into a distance from the bottom. A 720 x 600 page at subsample 1
// with offset (0, 230) gives 320 x 240 at x 0 and bottom 600 - 240 - 230 = 130. A 960 x 420 page
// at subsample 3 is only 320 x 140, so rows is 140 and bottom 0.
Window windowOf(const TestPage& size, int subsample, int xOffset, int yOffset)
{
    const int scaledWidth = size.width / subsample, scaledHeight = size.height / subsample;
    const int rows = std::min(kScreenHeight, scaledHeight);
    return {std::min(kScreenWidth, scaledWidth), rows, xOffset,
            std::max(0, scaledHeight - rows - yOffset)};
}

} // namespace

// Only a reference to the document is kept, so the document must outlive this object. An
// unreadable digit sheet throws here, before any picture is asked for.
ExpectedScreen::ExpectedScreen(const TestDocument& document, const std::string& folder,
                               const std::string& digitSheetPath)
    : document(document), folder(folder), digitSheet(readBmp(digitSheetPath))
{
}

ScreenPicture ExpectedScreen::window(int page, int subsample, int width, int rows, int x,
                                     int bottom)
{
    // Width and rows can stay out of the key because page() derives both from the page and the
    // subsample.
    auto key = std::make_tuple(page, subsample, x, bottom);
    auto found = windows.find(key);
    if (found != windows.end())
        return found->second;
    const std::string segment = std::to_string(width) + "x" + std::to_string(rows) + "+" +
                                std::to_string(x) + "+" + std::to_string(bottom);
    // The file name carries the same four values as the key, so two different windows never share
    // a file.
    const std::string out = folder + "/window-" + std::to_string(page) + "-" +
                            std::to_string(subsample) + "-" + std::to_string(x) + "-" +
                            std::to_string(bottom) + ".ppm";
    ProcessResult result =
        runTool({"ddjvu", "-format=ppm", "-page=" + std::to_string(page), "-segment=" + segment,
                 "-subsample=" + std::to_string(subsample), document.path, out});
    if (!result.exited || result.exitStatus != 0)
        throw std::runtime_error("ddjvu failed: " + result.output);
    ScreenPicture picture = readPpm(out);
    // Checked before the picture is cached, so a wrong rectangle stops the test here and does not
    // pass for a wrong screen later.
    if (picture.width != width || picture.height != rows)
        throw std::runtime_error("ddjvu gave a window of another size for -segment=" + segment);
    windows[key] = picture;
    return picture;
}

ScreenPicture ExpectedScreen::page(int page, int subsample, int xOffset, int yOffset, int shiftX,
                                   int shiftY)
{
    // Pages count from 1. Page 0 wraps to a huge index, so at() throws for it as it does for a
    // page past the last.
    const TestPage& size = document.pages.at(static_cast<size_t>(page - 1));
    const int scaledWidth = size.width / subsample, scaledHeight = size.height / subsample;
    // A shift moves the window over the page where the page is larger than
    // the screen that way, and the picture on the screen where it is not.
    const bool moveWindowX = scaledWidth > kScreenWidth, moveWindowY = scaledHeight > kScreenHeight;
    // A window moved off the page would be clamped back; it goes the other way then.
    if (moveWindowX && (xOffset + shiftX < 0 || xOffset + shiftX > scaledWidth - kScreenWidth))
        shiftX = -shiftX;
    // On a page 600 high at offset 360, a shift of 1 would reach 361, past the limit of 600 - 240
    // = 360, so it becomes -1 and the window starts at 359.
    if (moveWindowY && (yOffset + shiftY < 0 || yOffset + shiftY > scaledHeight - kScreenHeight))
        shiftY = -shiftY;
    Window w = windowOf(size, subsample, xOffset + (moveWindowX ? shiftX : 0),
                        yOffset + (moveWindowY ? shiftY : 0));
    ScreenPicture content = window(page, subsample, w.width, w.rows, w.x, w.bottom);
    // Centred per axis on black when smaller, each half taken before the subtraction.
    ScreenPicture screen(kScreenWidth, kScreenHeight);
    // A 280 x 220 page lands at (20, 10). The order of the halving shows with odd sizes: a width
    // of 319 gives 160 - 159 = 1, where half the difference would give 0.
    int left = content.width < kScreenWidth ? kScreenWidth / 2 - content.width / 2 : 0;
    int top = content.height < kScreenHeight ? kScreenHeight / 2 - content.height / 2 : 0;
    screen.paste(content, left + (moveWindowX ? 0 : shiftX), top + (moveWindowY ? 0 : shiftY));
    return screen;
}

std::string ExpectedScreen::command(int page, int subsample, int xOffset, int yOffset) const
{
    Window w =
        windowOf(document.pages.at(static_cast<size_t>(page - 1)), subsample, xOffset, yOffset);
    return ".tools/ddjvu -format=gp2x -page=" + std::to_string(page) +
           " -segment=" + std::to_string(w.width) + "x" + std::to_string(w.rows) + "+" +
           std::to_string(w.x) + "+" + std::to_string(w.bottom) +
           " -subsample=" + std::to_string(subsample) + " '" + document.path + "'";
}

ScreenPicture ExpectedScreen::picker(const int digits[4], int cursor) const
{
    // Leading positions stay blank until the first nonzero digit or the
    // cursor; the cursor's digit comes from the second row of cells.
    ScreenPicture screen(kScreenWidth, kScreenHeight);
    bool shown = false;
    for (int i = 0; i < 4; ++i) {
        const bool isCursor = i == cursor;
        // Once set, this stays set, so zeros after the first shown digit are drawn: 0, 1, 0, 1
        // leaves just the first cell blank.
        shown = shown || digits[i] > 0 || isCursor;
        const int sourceX = shown ? kCellSize * digits[i] : 600;
        const int sourceY = shown && isCursor ? kCellSize : 0;
        screen.paste(digitSheet.cut(sourceX, sourceY, kCellSize, kCellSize), 40 + kCellSize * i, 90);
    }
    return screen;
}

ScreenPicture screenPictureOfRaster(const Raster& raster)
{
    ScreenPicture picture(raster.width, raster.height);
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const Colour c = raster.pixel(x, y);
            // Reduced to the display's 565 format like the window dumps, so that pixels can be
            // compared for equality.
            picture.set(x, y, pixelFromRgb(c.red, c.green, c.blue));
        }
    }
    return picture;
}
