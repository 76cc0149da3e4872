#pragma once

#include <cstdint>
#include <vector>

// The desktop window's icon: "icon.bmp" beside the splash, drawn at build
// time from the desktop entry's icon (platform/desktop/djvu320.svg), opaque
// where the icon is and in the key colour where it is not; the window gives
// it to the window manager as _NET_WM_ICON. Plain arithmetic, for the tests.

constexpr const char* kWindowIconFile = "icon.bmp";
constexpr int32_t kWindowIconSize = 64;
// Where the picture shows nothing: no colour of the icon's own.
constexpr uint8_t kIconKeyRed = 255, kIconKeyGreen = 0, kIconKeyBlue = 255;

// _NET_WM_ICON's content for a picture of 8-bit red, green and blue values
// (`pitch` bytes a row): its width, its height, then one 0xAARRGGBB a pixel,
// row by row, the key colour fully transparent and everything else opaque.
// X hands 32-bit properties to and from Xlib as longs.
std::vector<unsigned long> netWmIcon(const uint8_t* rgb, int32_t width, int32_t height, int32_t pitch);
