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
