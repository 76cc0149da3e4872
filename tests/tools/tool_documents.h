#pragma once

#include <string>
#include <vector>

// The documents most tool tests use, made in `folder` on first use by the
// tests' DjVu maker (tests/support/djvu_maker.h):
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
// A copy of the single-page document `page` as `folder`/turned<rotation>.djvu,
// given DjVuLibre's rotation `rotation` (0 to 3).
std::string turnedCopy(const std::string& page, const std::string& folder, int rotation);
// Colour pages full of fine detail, one of each (width, height) of `sizes`
// at 300 dpi, bundled as `folder`/`name`: decoding one takes about 7 bytes
// of heap for each of its pixels, where a plain colour page takes little.
// With `slices`, each page coded with c44's `-slice` (say "100+4").
std::string detailedColourDocument(const std::string& folder, const std::string& name,
                                   const std::vector<std::pair<int, int>>& sizes, const std::string& slices = "");
