#pragma once

#include <string>

#include "raster.h"

// The hand-made 5 x 7 pixel font of the splash text and the page labels:
// printable ASCII, with descenders two rows below the baseline, and four arrows
// at the code page 437 positions (kArrowUp...). Unknown characters draw as '?'.

constexpr char kArrowUp = '\x18';
constexpr char kArrowDown = '\x19';
constexpr char kArrowRight = '\x1a';
constexpr char kArrowLeft = '\x1b';

constexpr int kFontCapHeight = 7;  // rows from the top of a capital to the baseline
constexpr int kFontLineHeight = 9; // with the descenders
constexpr int kFontAdvance = 6;    // 5 columns and one of space

// Width in pixels of text drawn at scale, without the trailing space column.
int bitmapTextWidth(const std::string& text, int scale = 1);

// Draws text with its top-left corner at (x, y), each font pixel a scale x scale square.
void drawBitmapText(Raster& raster, int x, int y, const std::string& text, Colour colour, int scale = 1);
