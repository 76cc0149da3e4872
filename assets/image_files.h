#pragma once

#include <string>

#include "raster.h"

// Writers of the three file formats the build needs. Each returns false, with
// errno telling why, when the file cannot be written; a partial file may be
// left behind then.

// Uncompressed 24-bit BMP (BITMAPINFOHEADER, bottom-up rows), as SDL_LoadBMP reads it.
bool writeBmp(const Raster& raster, const std::string& path);
// Binary PPM (P6), the input of c44.
bool writePpm(const Raster& raster, const std::string& path);
// Binary PBM (P4), the input of cjb2: pixels darker than mid-grey turn black.
bool writePbm(const Raster& raster, const std::string& path);
