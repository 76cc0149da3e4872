/*
 * Exercises the saved reading position in three ways: a lenient reader that takes what it can from
 * each line, a strict one that accepts only text in the written form, and the naming of the
 * pending file beside the saved one. Both readers start from the defaults {1, 1, 0, 0}, and the
 * tables show where they part: a plus sign is read past by the first and refused by the second.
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
    // A line that is present overwrites its field, with 0 if it holds no number, while a missing
    // line leaves the default: "page\n" gives page 0 but subsample 1. The 1500 digits do not fit
    // one read, so their rest counts as the second line and the "2" lands in x. The binary text
    // starts with a zero byte and so needs its length given.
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
        ReadingPosition position = {1, 1, 0, 0};
        // fmemopen may refuse a buffer of size 0, so the empty text is read from /dev/null, which
        // ends at once.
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

TEST(PositionFile, AWholePositionIsExactlyTheFourLinesAsWritten)
{
    struct Case {
        const char* name;
        std::string text;
        bool whole;
    };
    // The refusals mark the ranges: pages start at 1, subsample 12 passes and 13 does not, offsets
    // start at 0, and 2147483647 is the last value that fits.
    const Case cases[] = {
        {"as written", "7\n3\n120\n45\n", true},
        {"the largest values", "2147483647\n12\n2147483647\n2147483647\n", true},
        {"empty", "", false},
        {"cut before the last newline", "7\n3\n120\n45", false},
        {"three lines", "7\n3\n120\n", false},
        {"a fifth line", "7\n3\n120\n45\n1\n", false},
        {"zeros of a size written before its bytes", std::string(12, '\0'), false},
        {"a leading zero", "07\n3\n120\n45\n", false},
        {"a plus sign", "+7\n3\n120\n45\n", false},
        {"page 0", "0\n1\n0\n0\n", false},
        {"subsample 13", "1\n13\n0\n0\n", false},
        {"a negative offset", "1\n1\n-1\n0\n", false},
        {"past the 32-bit limit", "2147483648\n1\n0\n0\n", false},
        {"text", "the other user's\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadingPosition position = {1, 1, 0, 0};
        EXPECT_EQ(readWholePosition(c.text, &position), c.whole);
        if (c.whole) {
            EXPECT_EQ(positionText(position), c.text);
        } else {
            // A refused text must leave the position untouched, even when its first lines were
            // good, so the caller keeps its defaults.
            EXPECT_EQ(positionText(position), "1\n1\n0\n0\n");
        }
    }
}

TEST(PositionFile, CompanionNamesFitTheLimitAndStayApart)
{
    const std::string folder = "/books/";
    // Up to the limit the suffix is simply added.
    std::string fits = std::string(251 - 5, 'b') + ".save";
    EXPECT_EQ(pendingPositionPath((folder + fits).c_str()), folder + fits + ".new");
    // 251 bytes and ".new" just make 255. Longer names are shortened to that size: 242 bytes kept,
    // 9 that tell names apart, and the 4 of the suffix.
    for (size_t length : {252u, 253u, 254u, 255u}) {
        SCOPED_TRACE(length);
        std::string name = std::string(length - 5, 'b') + ".save";
        std::string pending = pendingPositionPath((folder + name).c_str());
        ASSERT_EQ(pending.rfind(folder, 0), 0u);
        std::string pendingName = pending.substr(folder.size());
        EXPECT_EQ(pendingName.size(), 255u);
        EXPECT_EQ(pendingName.substr(pendingName.size() - 4), ".new");
        EXPECT_EQ(pendingName.substr(0, 242), name.substr(0, 242));
        // Names alike in their first 242 bytes get pending names apart.
        std::string other = name;
        // This is the last letter before ".save", at index 246 or later and so past the bytes that
        // are kept.
        other[length - 6] = 'c';
        EXPECT_NE(pendingPositionPath((folder + other).c_str()), pending);
    }
    // The cut never falls inside a character.
    std::string accented = "a";
    // One byte and 121 two-byte letters make 243, or 253 with the endings, so the name has to be
    // cut. Byte 241 is the first half of a letter, so only 241 bytes stay and the result is 254
    // long, not 255.
    for (int i = 0; i < 121; ++i)
        accented += "\xc3\xa9";
    std::string pending = pendingPositionPath((accented + ".djvu.save").c_str());
    EXPECT_EQ(pending.size(), 254u);
    EXPECT_EQ(pending.substr(0, 241), accented.substr(0, 241));
    EXPECT_EQ(pending[241], '-');
    // A name without a folder.
    EXPECT_EQ(pendingPositionPath("book.djvu.save"), "book.djvu.save.new");
}
