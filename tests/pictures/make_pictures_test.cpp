// make_pictures run as a child process in a scratch directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "make_pictures_runner.h"
#include "tests/support/picture.h"

namespace {

struct BadCall {
    const char* arguments;
    const char* message; // the start of the one line on stderr, after the program's name
};

// The numeric rows sit just outside the accepted ranges: with a count of 6, pages 0 and 7 fail,
// and sides of 99 and 10001 miss 100 to 10000 by one. A size without an x is refused as a whole,
// while "x1600" and "1200x" are split first and then fail on the empty side.
const BadCall badCalls[] = {
    {"", "no command"},
    {"draw out.bmp", "unknown command draw"},
    {"splash", "splash wants one output file"},
    {"splash a.bmp b.bmp", "splash wants one output file"},
    {"splash --colour out.bmp", "unknown option --colour"},
    {"digits", "digits wants one output file"},
    {"digits --device out.bmp", "unknown option --device"},
    {"page 1 6 1200x1600", "page wants NUMBER COUNT WIDTHxHEIGHT OUTPUT"},
    {"page 1 6 1200x1600 --color out.pbm", "unknown option --color"},
    {"page 0 6 1200x1600 out.pbm", "bad page number 0: want 1 to 6"},
    {"page 7 6 1200x1600 out.pbm", "bad page number 7: want 1 to 6"},
    {"page one 6 1200x1600 out.pbm", "bad page number one: want 1 to 6"},
    {"page 1 0 1200x1600 out.pbm", "bad page count 0: want 1 to 9999"},
    {"page 1 6 1200 out.pbm", "bad page size 1200: want WIDTHxHEIGHT"},
    {"page 1 6 x1600 out.pbm", "bad page width : want 100 to 10000"},
    {"page 1 6 1200x out.pbm", "bad page height : want 100 to 10000"},
    {"page 1 6 99x1600 out.pbm", "bad page width 99: want 100 to 10000"},
    {"page 1 6 1200x16oo out.pbm", "bad page height 16oo: want 100 to 10000"},
    {"page 1 6 1200x10001 out.pbm", "bad page height 10001: want 100 to 10000"},
};

TEST(MakePictures, RefusesBadCommandLinesAndWritesNothing)
{
    for (const BadCall& call : badCalls) {
        SCOPED_TRACE(std::string("arguments: ") + call.arguments);
        ScratchDir scratch;
        const ProcessResult result = runMakePictures(scratch.path, call.arguments);
        EXPECT_EQ(result.exitStatus, 1);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The newline belongs to the searched text, so the message must end there,
        // though more output may follow.
        EXPECT_EQ(result.output.rfind(std::string("make_pictures: ") + call.message + "\n", 0), 0u)
            << result.output;
        // Many rows name a usable output file, so an empty listing shows that the arguments were
        // refused before that file was created.
        EXPECT_EQ(scratch.listing(), "");
    }
}

// Here the arguments are well formed and only opening the output fails. The whole output is
// compared, not just its start, so nothing may follow the system's error text.
TEST(MakePictures, ReportsAnOutputItCannotWrite)
{
    const struct {
        const char* arguments;
        const char* line;
    } cases[] = {
        {"digits missing/digits.bmp",
         "make_pictures: cannot write missing/digits.bmp: No such file or directory\n"},
        {"splash .", "make_pictures: cannot write .: Is a directory\n"},
        {"page 1 1 200x200 missing/page.pbm",
         "make_pictures: cannot write missing/page.pbm: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScratchDir scratch;
        const ProcessResult result = runMakePictures(scratch.path, c.arguments);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.output, c.line);
    }
}

// Measures the spread between the strongest and weakest channel, which is 0 for a grey. A pixel of
// 200, 180, 165 spreads 35 and counts; a spread of exactly 30 does not.
bool isColourful(const Rgb& pixel)
{
    const int high = std::max({pixel.red, pixel.green, pixel.blue});
    const int low = std::min({pixel.red, pixel.green, pixel.blue});
    return high - low > 30;
}

// Bitonal pages are PBM for cjb2, colour pages PPM for c44; odd widths check
// the PBM's row padding.
TEST(MakePictures, DrawsPagesOfTheAskedSizeAndKind)
{
    // A width of 401 needs 51 bytes a row and leaves 7 padding bits in the last one, while 640
    // fills its 80 bytes exactly.
    const struct {
        const char* arguments;
        const char* file;
        int width;
        int height;
        bool colour;
    } cases[] = {
        {"page 2 5 401x300 page.pbm", "page.pbm", 401, 300, false},
        {"page 5 5 300x433 --colour page.ppm", "page.ppm", 300, 433, true},
        {"page 12 40 640x480 page.pbm", "page.pbm", 640, 480, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScratchDir scratch;
        const ProcessResult result = runMakePictures(scratch.path, c.arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(scratch.listing(), c.file);
        std::string error;
        const std::optional<Picture> page = Picture::loadPnm(scratch / c.file, error);
        ASSERT_TRUE(page) << error;
        ASSERT_EQ(page->width, c.width);
        ASSERT_EQ(page->height, c.height);

        // Widened before the multiplication, so the percentages below are taken in long. For
        // 401x300 the area is 120300, and the dark pixels must number more than 3609 and fewer
        // than 72180.
        const auto area = static_cast<long>(c.width) * c.height;
        const long dark = std::count_if(page->pixels.begin(), page->pixels.end(),
                                        [](const Rgb& pixel) { return pixel.luminance() < 128; });
        const long colourful = std::count_if(page->pixels.begin(), page->pixels.end(), isColourful);
        // The lower bound refuses a nearly blank page and the upper one a page that is mostly
        // black.
        EXPECT_GT(dark, area * 3 / 100);
        EXPECT_LT(dark, area * 60 / 100);
        if (c.colour) {
            EXPECT_GT(colourful, area * 30 / 100);
        }
        // The frame on the page's edge.
        for (const auto& [x, y] :
             {std::pair{1, 1}, {c.width - 2, 1}, {1, c.height - 2}, {c.width - 2, c.height - 2}})
            EXPECT_LT(page->at(x, y).luminance(), 128) << "at " << x << ", " << y;
    }
}

// The pages share one size, one count and one directory, so the page number alone varies in the
// command besides the file name built from it.
TEST(MakePictures, PagesOfOneSizeDifferByTheirNumber)
{
    ScratchDir scratch;
    const std::vector<std::string> numbers = {"1", "2", "7", "8"};
    std::vector<Picture> pages;
    for (const std::string& number : numbers) {
        const ProcessResult result =
            runMakePictures(scratch.path, "page " + number + " 9 300x400 page-" + number + ".pbm");
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        std::string error;
        const std::optional<Picture> page = Picture::loadPnm(scratch / ("page-" + number + ".pbm"), error);
        ASSERT_TRUE(page) << error;
        pages.push_back(*page);
    }
    // The middle third, where the big number stands.
    for (std::size_t a = 0; a < pages.size(); ++a) {
        // Starting after a compares each pair once and no page with itself: four pages give six
        // pairs.
        for (std::size_t b = a + 1; b < pages.size(); ++b) {
            SCOPED_TRACE("pages " + numbers[a] + " and " + numbers[b]);
            int differing = 0;
            // Integer division makes this rows 133 to 265 and columns 100 to 199, a block of 100
            // by 133 pixels.
            for (int y = 400 / 3; y < 2 * 400 / 3; ++y)
                for (int x = 300 / 3; x < 2 * 300 / 3; ++x)
                    differing += pages[a].at(x, y) != pages[b].at(x, y);
            // A tenth of the 13300 pixels in that block, so more than 1330 must differ.
            EXPECT_GT(differing, 100 * 133 * 10 / 100);
        }
    }
}

} // namespace
