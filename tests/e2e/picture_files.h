#pragma once

#include <string>

#include "tests/support/screen_picture.h"

// Readers of the three picture files the tests meet, each into the display's
// 565 format. Each throws std::runtime_error, naming the file, on a file it
// cannot read.

// A window dump as `xwd` writes it (ZPixmap, true colour, 16 or 32 bits per pixel).
ScreenPicture readXwd(const std::string& path);
// A binary PPM (P6, maxval 255), as DjVuLibre's ddjvu writes it.
ScreenPicture readPpm(const std::string& path);
// A BMP such as the digit sheet, read through SDL as the viewer reads it.
ScreenPicture readBmp(const std::string& path);

// Writes `picture` as a binary PPM, for looking at a failure; false when the
// file cannot be written.
bool writePpm(const ScreenPicture& picture, const std::string& path);
