/*
 * Checks the scanner that takes the page count and page sizes from a document's structure dump.
 * Each text goes through scan, which reads it as a stream and copies the sizes out of the returned
 * page objects. Count and sizes are gathered independently: the count comes from the directory
 * line, the sizes from the page lines, and the two need not agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/structure_dump.h"

namespace {

struct Scan {
    int32_t pageCount = 0;
    std::vector<std::pair<int, int>> sizes;
};

Scan scan(const std::string& text)
{
    Scan result;
    // An empty text is read from /dev/null because fmemopen may refuse a size of 0.
    FILE* file = text.empty() ? fopen("/dev/null", "r")
                              : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    std::vector<PageInfo*> pages;
    if (file != nullptr) {
        readStructureDump(file, &result.pageCount, &pages);
        fclose(file);
    }
    // The page objects belong to the caller after the read, so each is deleted once its size is
    // copied.
    for (PageInfo* page : pages) {
        result.sizes.emplace_back(page->width(), page->height());
        delete page;
    }
    return result;
}

const char* const kDir2 = "    DIRM [57]         Document directory (bundled, 3 files 2 pages)\n";
const char* const kInfoA = "      INFO [10]         DjVu 2539x3295, v24, 300 dpi, gamma=2.2\n";
const char* const kInfoB = "      INFO [10]         DjVu 640x480, v21, 100 dpi, gamma=1.8\n";

} // namespace

TEST(StructureDump, ReadsTheDirectoryAndPageLines)
{
    struct Case {
        const char* name;
        std::string text;
        int32_t pageCount;
        std::vector<std::pair<int, int>> sizes;
    };
    const std::string longJunk(3000, 'x');
    // A page line counts only if it matches through to the gamma number, so "gamma=" with nothing
    // behind it adds no page. From the directory line only the second number is used: "999 files 1
    // pages" gives 1. Negative counts and sizes pass through unchanged, which leaves any
    // correction to the code that uses them.
    const Case cases[] = {
        {"bundled", std::string("  FORM:DJVM [1]\n") + kDir2 + kInfoA + kInfoB, 2,
         {{2539, 3295}, {640, 480}}},
        {"no directory line", std::string(kInfoA) + kInfoB, 0, {{2539, 3295}, {640, 480}}},
        {"indirect directory is another kind",
         "DIRM [5] Document directory (indirect, 3 files 2 pages)\n" + std::string(kInfoA), 0,
         {{2539, 3295}}},
        {"second directory line wins",
         std::string(kDir2) + "DIRM [9] Document directory (bundled, 1 files 7 pages)\n", 7, {}},
        {"files count has no effect", "DIRM [9] Document directory (bundled, 999 files 1 pages)\n",
         1, {}},
        {"no blanks needed", "DIRM x Document directory (bundled,1 files 4)\n", 4, {}},
        {"gamma missing adds no page", "INFO [10] DjVu 10x20, v21, 300 dpi, gamma=\n", 0, {}},
        {"negative count", "DIRM [1] Document directory (bundled, 1 files -3 pages)\n", -3, {}},
        {"zero and negative sizes are kept as stated",
         "INFO [1] DjVu 0x0, v1, 1 dpi, gamma=1\nINFO [1] DjVu -5x-7, v1, 1 dpi, gamma=1\n", 0,
         {{0, 0}, {-5, -7}}},
        // A read is at most 1,023 bytes; the rest of the line is read as
        // another piece, and the page line behind the junk still counts.
        {"long line in pieces", longJunk + "\n" + kInfoB, 0, {{640, 480}}},
        {"binary junk", std::string("\0\xff\x01INFO\n\0DIRM", 13), 0, {}},
        {"empty", "", 0, {}},
    };
    // Count and sizes are compared in every case, so a line of one kind that wrongly affected the
    // other result would be noticed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan result = scan(c.text);
        EXPECT_EQ(result.pageCount, c.pageCount);
        EXPECT_EQ(result.sizes, c.sizes);
    }
}

TEST(StructureDump, ALineSplitAcrossReadsIsTriedPieceByPiece)
{
    // The page line begins exactly at the second 1,023-byte piece.
    std::string text = std::string(1023, 'y') + "INFO [1] DjVu 7x8, v1, 1 dpi, gamma=1\n";
    Scan result = scan(text);
    // The 1,023 filler bytes use up the first read exactly, so the second starts at "INFO" and
    // yields the 7 x 8 page.
    EXPECT_EQ(result.sizes, (std::vector<std::pair<int, int>>{{7, 8}}));
}
