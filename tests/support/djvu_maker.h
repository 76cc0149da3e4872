#pragma once

#include <string>
#include <vector>

#include "tests/support/bitmap.h"
#include "tests/support/picture.h"

// The one maker of the DjVu documents the tests make for themselves: drawn
// pages encoded with DjVuLibre's own encoders (cjb2, c44), bundled with djvm
// and turned into an indirect document with djvmcvt. An encoder gets the
// drawn page as a file beside `path` (`path`.pbm, `path`.ppm). Every maker
// throws std::runtime_error with the failing tool's complaint, which fails
// the test that asked.

std::string encodeBitonal(const std::string& path, const Bitmap& page, int dpi);
std::string encodeColour(const std::string& path, const Picture& picture, int dpi);
// The same with c44's `-slice` (its chunks' slice counts, say "100+4").
std::string encodeColour(const std::string& path, const Picture& picture, int dpi, const std::string& slices);
// A compound page as scanners make them: `mask` as the JB2 foreground over a
// colour background at a third of the resolution.
std::string encodeCompound(const std::string& path, const Bitmap& mask, int dpi);
// The same over `background`, which must be a third of the mask's size
// (rounded up).
std::string encodeCompound(const std::string& path, const Bitmap& mask, const Picture& background, int dpi);
// A compound page with its background coded as JPEG (a BGjp chunk, by cjpeg
// at `quality`) and a black foreground, put together by djvumake.
std::string encodeJpegCompound(const std::string& path, const Bitmap& mask, int dpi, int quality);
// A page of its size alone (djvumake, an INFO chunk): no layer to render.
std::string encodeBlank(const std::string& path, int width, int height, int dpi);
// `pages` (paths of single pages) as one bundled document; each page keeps
// its file's name as its name in the bundle.
std::string bundlePages(const std::string& path, const std::vector<std::string>& pages);
// The indirect form of `bundled`: an index `indexName` in `folder` and the
// page files beside it.
std::string makeIndirect(const std::string& bundled, const std::string& folder, const std::string& indexName);
// Gives page `page` of `path` DjVuLibre's rotation 0 to 3 (quarter turns
// counter-clockwise).
void setRotation(const std::string& path, int page, int rotation);
// Page `page` of `document` as a file of its own at `path` (djvused's
// save-page), its background chunks (BG44) after the first left out: what
// a page decoded from its first background chunk alone shows; with
// `slices`, that chunk announces only its first `slices` slices, which is
// all IW44 decodes of it.
std::string firstBackgroundChunkPage(const std::string& document, int page, const std::string& path,
                                     int slices = 0);
// Scrambles the data of the `occurrence`th chunk with id `chunkId`, leaving
// every header intact, so the document opens but that page cannot decode.
void scrambleChunk(const std::string& path, const char* chunkId, int occurrence);
