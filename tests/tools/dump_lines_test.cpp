/*
 * Checks the text that directoryLine and pageLine produce in two ways: against an exact expected
 * line, which fixes the spacing, and by scanning it back with sscanf, which shows that the values
 * survive.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tools/dump_lines.h"

namespace {

// The viewer's two patterns, exactly as it scans the dump.
const char* const kDirectoryPattern = " DIRM %*s Document directory (bundled, %d files %d pages)";
// Width, height, dpi and gamma are stored, while the size and version words are skipped, so a
// complete line returns 4.
const char* const kPagePattern = " INFO %*s DjVu %dx%d, %*s %d dpi, gamma=%f";

TEST(DumpLines, DirectoryLineHasDjvuLibresShape)
{
    EXPECT_EQ(directoryLine(633, 75, 71), "    DIRM [633]        Document directory (bundled, 75 files 71 pages)\n");
    // Includes zero counts and 65535, the largest number two bytes can hold.
    const int counts[][2] = {{1, 1}, {75, 71}, {0, 0}, {65535, 9999}};
    for (const auto& count : counts) {
        int files = -1, pages = -1;
        std::string line = directoryLine(1234567, count[0], count[1]);
        EXPECT_EQ(sscanf(line.c_str(), kDirectoryPattern, &files, &pages), 2) << line;
        EXPECT_EQ(files, count[0]);
        EXPECT_EQ(pages, count[1]);
    }
}

TEST(DumpLines, PageLineGivesTheRenderedSize)
{
    InfoChunk info;
    info.chunkSize = 10;
    info.width = 2550;
    info.height = 3300;
    info.version = 21;
    info.dpi = 300;
    info.gamma = 2.2;
    EXPECT_EQ(pageLine(info), "      INFO [10]         DjVu 2550x3300, v21, 300 dpi, gamma=2.2\n");

    // The stored width and height stay the same throughout; only the printed ones change places,
    // at rotations 1 and 3, where 2550x3300 is printed as 3300x2550.
    for (int rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        info.rotation = rotation;
        info.gamma = rotation == 3 ? 0.3 : 5.0;
        int width = 0, height = 0, dpi = 0;
        float gamma = 0;
        std::string line = pageLine(info);
        ASSERT_EQ(sscanf(line.c_str(), kPagePattern, &width, &height, &dpi, &gamma), 4) << line;
        EXPECT_EQ(width, rotation % 2 ? 3300 : 2550);
        EXPECT_EQ(height, rotation % 2 ? 2550 : 3300);
        EXPECT_EQ(dpi, 300);
        // The scan yields a float, so the expected gamma is narrowed to float before comparing.
        EXPECT_FLOAT_EQ(gamma, static_cast<float>(info.gamma));
    }
}

} // namespace
