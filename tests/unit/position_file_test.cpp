/*
 * Feeds position texts through an in-memory stream and checks the four numbers that come out,
 * including damaged, short and oversized input. Values are expected as written, since the range
 * check is not part of this step.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/position_file.h"

TEST(PositionFile, ReadsFourLinesOverTheDefaults)
{
    struct Case {
        const char* name;
        std::string text;
        ReadingPosition expected;
    };
    // A line that is present but holds no number stores 0, whereas a missing line keeps the
    // default. The 1500-digit line uses up the page and subsample reads, so the 2 after it lands
    // in x.
    const Case cases[] = {
        {"all four", "7\n3\n120\n45\n", {7, 3, 120, 45}},
        {"two lines set page and subsample", "9\n2\n", {9, 2, 0, 0}},
        {"empty file", "", {1, 1, 0, 0}},
        {"trailing junk after the digits", "7abc\n2 x\n", {7, 2, 0, 0}},
        {"empty first line reads 0", "\n5\n", {0, 5, 0, 0}},
        {"junk reads 0", "page\n", {0, 1, 0, 0}},
        {"negative values as they are", "-4\n-1\n-10\n-20\n", {-4, -1, -10, -20}},
        {"subsample 20", "1\n20\n0\n0\n", {1, 20, 0, 0}},
        {"lines after the fourth ignored", "1\n2\n3\n4\n5\n6\n", {1, 2, 3, 4}},
        {"leading blanks skipped", "  12\n\t+3\n", {12, 3, 0, 0}},
        {"huge numbers saturate", "99999999999999999999\n-99999999999\n", {INT32_MAX, INT32_MIN, 0, 0}},
        {"no final newline", "5\n6", {5, 6, 0, 0}},
        {"long first line counts as two reads", std::string(1500, '8') + "\n2\n",
         {INT32_MAX, INT32_MAX, 2, 0}},
        {"binary", std::string("\0\xff\n\x80", 4), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults must be in place before the read, because lines that are absent leave their
        // fields alone.
        ReadingPosition position = {1, 1, 0, 0};
        // fmemopen may refuse a size of 0, so the empty case reads /dev/null instead.
        FILE* file = c.text.empty()
                         ? fopen("/dev/null", "r")
                         : fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "r");
        ASSERT_NE(file, nullptr);
        readPositionLines(file, &position);
        fclose(file);
        EXPECT_EQ(position.page, c.expected.page);
        EXPECT_EQ(position.subsample, c.expected.subsample);
        EXPECT_EQ(position.x, c.expected.x);
        EXPECT_EQ(position.y, c.expected.y);
    }
}
