// The staged sample document, looked at through DjVuLibre's own djvudump and ddjvu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/screen_geometry.h"
#include "tests/support/picture.h"
#include "tests/support/test_support.h"

namespace {


struct DumpedPage {
    int width = 0;
    int height = 0;
    bool hasBackground = false; // BG44: a page encoded by c44
    bool hasBitonal = false;    // Sjbz: a page encoded by cjb2
};

// Holds two separate page counts, the directory's figure and the pages actually met in the dump,
// so that a test can compare them. The figure stays 0 when no directory line is found.
struct DumpedDocument {
    int directoryPages = 0; // as the DIRM chunk counts them
    std::vector<DumpedPage> pages;
};

// Goes through the dump line by line. A FORM:DJVU line opens a new page, and the chunk lines after
// it belong to that page until the next one opens; chunk lines before the first page are ignored.
DumpedDocument parseDump(const std::string& dump)
{
    DumpedDocument document;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t pagesAt = line.find(" pages)");
        if (line.find("DIRM") != std::string::npos && pagesAt != std::string::npos) {
            // Cuts out the word before " pages)": in a line ending in "12 pages)" the search
            // backwards stops at the blank before 12, leaving "12" to convert.
            const std::size_t numberAt = line.rfind(' ', pagesAt - 1);
            document.directoryPages = std::stoi(line.substr(numberAt + 1, pagesAt - numberAt - 1));
        } else if (line.find("FORM:DJVU") != std::string::npos) {
            document.pages.emplace_back();
        } else if (!document.pages.empty()) {
            DumpedPage& page = document.pages.back();
            // The size is scanned from this point: "DjVu 2550x3300" gives 2550 and 3300. When the
            // text does not fit, the fields keep their 0.
            const std::size_t infoAt = line.find("DjVu ");
            if (line.find("INFO") != std::string::npos && infoAt != std::string::npos)
                std::sscanf(line.c_str() + infoAt, "DjVu %dx%d", &page.width, &page.height);
            // Each chunk has its own line, so a flag once set must survive the lines after it.
            page.hasBackground = page.hasBackground || line.find("BG44") != std::string::npos;
            page.hasBitonal = page.hasBitonal || line.find("Sjbz") != std::string::npos;
        }
    }
    return document;
}

bool isColourful(const Rgb& pixel)
{
    const int high = std::max({pixel.red, pixel.green, pixel.blue});
    const int low = std::min({pixel.red, pixel.green, pixel.blue});
    return high - low > 40;
}

// The build names the document and the tools, or leaves them empty when it
// made no sample.
const std::string sampleDocument = SAMPLE_DOCUMENT;
const std::string djvudumpProgram = DJVUDUMP_PROGRAM;
const std::string ddjvuProgram = DDJVU_PROGRAM;

// GoogleTest builds a new fixture for each test, so the document is dumped and parsed again each
// time and the tests share no rendered files.
class SampleDocument : public ::testing::Test {
protected:
    // A skip or a fatal failure in here also keeps the test body from running, so the bodies can
    // rely on a parsed document with at least one page.
    void SetUp() override
    {
        if (sampleDocument.empty())
            GTEST_SKIP() << "the build made no sample document (cjb2, c44, djvm, djvudump or ddjvu missing)";
        const ProcessResult dump =
            runProcess({djvudumpProgram, sampleDocument}, ".", {}, nullptr, 300);
        ASSERT_EQ(dump.exitStatus, 0) << dump.output;
        document = parseDump(dump.output);
        // Without a page, the loops in the tests would run zero times and check nothing.
        ASSERT_FALSE(document.pages.empty()) << dump.output;
    }

    // Page number (1-based) rendered by ddjvu at subsample 8.
    Picture render(int number)
    {
        const std::string file = scratch / ("page-" + std::to_string(number) + ".ppm");
        const ProcessResult result = runProcess(
            {ddjvuProgram, "-format=ppm", "-subsample=8", "-page=" + std::to_string(number), sampleDocument, file},
            ".", {}, nullptr, 300);
        // Fatal assertions need a void function, so failures are only recorded here. The caller
        // then gets a 0x0 picture, which its own checks have to cope with.
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        std::string error;
        std::optional<Picture> page = Picture::loadPnm(file, error);
        EXPECT_TRUE(page) << error;
        return page ? *page : Picture{};
    }

    ScratchDir scratch;
    DumpedDocument document;
};

TEST_F(SampleDocument, HasFivePagesOrMoreOfTwoSizesOrMoreAllLargerThanTheScreen)
{
    EXPECT_GE(document.pages.size(), 5u);
    EXPECT_EQ(document.directoryPages, static_cast<int>(document.pages.size()));
    // A set keeps equal sizes once, so its size is the number of different page sizes.
    std::set<std::pair<int, int>> sizes;
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_GT(document.pages[i].width, kScreenWidth);
        EXPECT_GT(document.pages[i].height, kScreenHeight);
        sizes.insert({document.pages[i].width, document.pages[i].height});
    }
    EXPECT_GE(sizes.size(), 2u);
}

TEST_F(SampleDocument, HasAColourPageAndTheOthersAreBlackOnWhite)
{
    int colourPages = 0;
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        SCOPED_TRACE("page " + std::to_string(number));
        const DumpedPage& dumped = document.pages[i];
        // Comparing two flags for inequality means exactly one is set: a page with both kinds of
        // chunk fails, and so does a page with neither.
        EXPECT_NE(dumped.hasBackground, dumped.hasBitonal) << "one encoder per page";
        const Picture page = render(number);
        // Subsampling by 8 rounds up: a page 2550 wide must come out 319 wide, not 318.
        ASSERT_EQ(page.width, (dumped.width + 7) / 8);
        const auto area = static_cast<long>(page.width) * page.height;
        const long colourful = std::count_if(page.pixels.begin(), page.pixels.end(), isColourful);
        const long dark = std::count_if(page.pixels.begin(), page.pixels.end(),
                                        [](const Rgb& pixel) { return pixel.luminance() < 128; });
        EXPECT_GT(dark, area * 3 / 100);
        if (dumped.hasBackground) {
            ++colourPages;
            EXPECT_GT(colourful, area * 30 / 100);
        } else {
            EXPECT_TRUE(
                std::all_of(page.pixels.begin(), page.pixels.end(), [](const Rgb& p) { return p.isGrey(); }));
        }
    }
    EXPECT_GE(colourPages, 1);
}

// Pages of one size tell themselves apart by the big number in the middle.
TEST_F(SampleDocument, PagesOfOneSizeLookDifferent)
{
    // Rendering comes first, so each page goes through ddjvu once although it may be compared with
    // several others.
    std::vector<Picture> pages;
    for (std::size_t i = 0; i < document.pages.size(); ++i)
        pages.push_back(render(static_cast<int>(i) + 1));
    int comparedPairs = 0;
    for (std::size_t a = 0; a < pages.size(); ++a) {
        for (std::size_t b = a + 1; b < pages.size(); ++b) {
            // Equal sizes are also what the pixel walk below needs, since it takes the second
            // picture's length from the first.
            if (pages[a].width != pages[b].width || pages[a].height != pages[b].height)
                continue;
            SCOPED_TRACE("pages " + std::to_string(a + 1) + " and " + std::to_string(b + 1));
            // An inner product used for counting: the last function gives 1 for a pair of pixels
            // that differ and 0 otherwise, and the sum starts from a long.
            const long differing =
                std::inner_product(pages[a].pixels.begin(), pages[a].pixels.end(), pages[b].pixels.begin(),
                                   0L, std::plus<>(), [](const Rgb& x, const Rgb& y) {
                                       // Small differences in brightness are left out: 200 against
                                       // 130 counts, a gap of exactly 64 does not.
                                       return std::abs(x.luminance() - y.luminance()) > 64 ? 1L : 0L;
                                   });
            EXPECT_GT(differing, static_cast<long>(pages[a].pixels.size()) * 5 / 100);
            ++comparedPairs;
        }
    }
    // If no two pages shared a size, the loops would compare nothing and the test would pass
    // without proof.
    EXPECT_GT(comparedPairs, 0);
}

} // namespace
