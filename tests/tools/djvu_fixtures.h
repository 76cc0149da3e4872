#pragma once

#include <string>
#include <vector>

#include "tests/tools/bitmap.h"
#include "tests/tools/picture.h"

// Small DjVu documents the tests make for themselves: drawn pages encoded
// with DjVuLibre's own encoders (cjb2, c44), bundled with djvm and turned
// into an indirect document with djvmcvt. Every maker throws when a tool
// fails, which fails the test that asked.

std::string encodeBitonal(const std::string& path, const Bitmap& page, int dpi);
std::string encodeColour(const std::string& path, const Picture& picture, int dpi);
// A compound page as scanners make them: `mask` as the JB2 foreground over a
// colour background at a third of the resolution.
std::string encodeCompound(const std::string& path, const Bitmap& mask, int dpi);
// A compound page with its background coded as JPEG (a BGjp chunk, by cjpeg
// at `quality`) and a black foreground, put together by djvumake.
std::string encodeJpegCompound(const std::string& path, const Bitmap& mask, int dpi, int quality);
std::string bundlePages(const std::string& path, const std::vector<std::string>& pages);
// The indirect form of `bundled`: an index `indexName` in `folder` and the
// page files beside it.
std::string makeIndirect(const std::string& bundled, const std::string& folder, const std::string& indexName);
// Gives page `page` of `path` DjVuLibre's rotation 0 to 3 (quarter turns
// counter-clockwise).
void setRotation(const std::string& path, int page, int rotation);
// Scrambles the data of the `occurrence`th chunk with id `chunkId`, leaving
// every header intact, so the document opens but that page cannot decode.
void scrambleChunk(const std::string& path, const char* chunkId, int occurrence);

// The documents most tests use, made in `folder` on first use:
// page 1: asymmetric, 301 x 203 at 300 dpi (bitonal)
// page 2: text page, 1275 x 1650 at 150 dpi (bitonal)
// page 3: compound, 640 x 480 at 100 dpi
// page 4: colour, 157 x 111 at 75 dpi
struct PageSize {
    int width;
    int height;
    int dpi;
};
extern const std::vector<PageSize> kMultiPageSizes;
std::string multiPageDocument(const std::string& folder);
std::string singlePageDocument(const std::string& folder); // the asymmetric page alone
