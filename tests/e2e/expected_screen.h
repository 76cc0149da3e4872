#pragma once

#include <map>
#include <string>
#include <tuple>

#include "assets/raster.h"
#include "tests/support/screen_picture.h"
#include "tests/e2e/test_document.h"

// What the 320 x 240 screen should show, built without the viewer: page
// windows rendered by DjVuLibre's own ddjvu, the picker composed from the
// digit sheet.
struct ExpectedScreen {
    // `folder` holds ddjvu's pictures; `digitSheetPath` is "digits.bmp".
    ExpectedScreen(const TestDocument& document, const std::string& folder,
                   const std::string& digitSheetPath);

    // The window of `page` at `subsample` whose top-left corner lies at
    // (xOffset, yOffset) of the reduced page, centred on black when it is
    // smaller than the screen. `shiftX` and `shiftY` move the window on the
    // page (or, for a window that shows the whole page, on the screen), the
    // other way when that way leaves the page: a near miss that a right
    // screen must not match.
    ScreenPicture page(int page, int subsample, int xOffset, int yOffset, int shiftX = 0,
                       int shiftY = 0);
    // The renderer's command line that the viewer logs for that window.
    std::string command(int page, int subsample, int xOffset, int yOffset) const;
    // The four picker cells for `digits` (thousands first) with the cursor at `cursor`.
    ScreenPicture picker(const int digits[4], int cursor) const;

private:
    const TestDocument& document;
    std::string folder;
    ScreenPicture digitSheet;
    std::map<std::tuple<int, int, int, int>, ScreenPicture> windows;

    ScreenPicture window(int page, int subsample, int width, int rows, int x, int bottom);
};

// A picture drawn in memory (the library screen's) as a 16-bit display
// shows it.
ScreenPicture screenPictureOfRaster(const Raster& raster);
