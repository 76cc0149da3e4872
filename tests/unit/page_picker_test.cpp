/*
 * Exercises a four-digit page number editor as plain state, without opening a screen. A test calls
 * init first, which clamps the limit and the value and puts the cursor on the last digit, then
 * edits through set, stepDigit or moveCursor. Results are read back as digits and as a number, and
 * neither may leave the range from 1 to the limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "viewer/page_picker.h"

namespace {

// Joins the digits from index 0, the thousands, so leading zeros stay in the text: 42 reads
// "0042".
std::string digitsOf(const PagePicker& picker)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>('0' + picker.digitAt(i));
    return text;
}

} // namespace

TEST(PagePicker, ConstructionAndSetKeepTheValueInRange)
{
    struct Case {
        int32_t value, maxPage;
        int32_t expectedMax;
        const char* digits;
    };
    // The limit is brought into 1 to 9999 first and the value is clamped to it afterwards, so 5
    // with limit 0 becomes 1 of 1, and 12345 with limit 20000 becomes 9999.
    const Case cases[] = {
        {0, 71, 71, "0001"},     {42, 71, 71, "0042"},    {-5, 71, 71, "0001"},
        {72, 71, 71, "0071"},    {5, 0, 1, "0001"},       {5, -3, 1, "0001"},
        {9999, 10000, 9999, "9999"}, {12345, 20000, 9999, "9999"}, {1000, 9999, 9999, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " of " << c.maxPage);
        PagePicker picker;
        picker.init(c.value, c.maxPage);
        EXPECT_EQ(picker.maxPage, c.expectedMax);
        EXPECT_EQ(picker.cursor, 3);
        EXPECT_EQ(digitsOf(picker), c.digits);
        EXPECT_EQ(picker.value(), atoi(c.digits));
    }
}

TEST(PagePicker, EditsThatWouldLeaveTheRangeAreUndone)
{
    struct Case {
        const char* name;
        int32_t maxPage, value, cursor;
        int32_t delta; // +1 up, -1 down, 0 for the cursor moves below
        const char* digits;
    };
    // A step changes one digit without carry, and a result outside the range is dropped whole
    // rather than clamped: 100 with limit 120 would become 200, so it stays 100, while 50 with
    // limit 150 may become 150.
    const Case cases[] = {
        {"up on a 9 stays 9, no carry", 9999, 19, 3, +1, "0019"},
        {"down on a 0 stays 0, no borrow", 9999, 10, 3, -1, "0010"},
        {"0001 down on the units", 9999, 1, 3, -1, "0001"},
        {"0010 down on the tens", 9999, 10, 2, -1, "0010"},
        {"0100 up on the hundreds past 120", 120, 100, 1, +1, "0100"},
        {"0099 up on the hundreds past 150", 150, 99, 1, +1, "0099"},
        {"0050 up on the hundreds within 150", 150, 50, 1, +1, "0150"},
        {"up on the thousands", 9999, 42, 0, +1, "1042"},
        {"down from 1042 on the thousands", 9999, 1042, 0, -1, "0042"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagePicker picker;
        picker.init(c.value, c.maxPage);
        picker.cursor = c.cursor;
        picker.stepDigit(c.delta);
        EXPECT_EQ(digitsOf(picker), c.digits);
        EXPECT_GE(picker.value(), 1);
        EXPECT_LE(picker.value(), c.maxPage);
    }
}

TEST(PagePicker, TheCursorStopsAtBothEnds)
{
    PagePicker picker;
    picker.init(1, 10);
    picker.moveCursor(+1);
    EXPECT_EQ(picker.cursor, 3);
    // Five moves from position 3 are two more than needed, so the last two must stay at 0.
    for (int i = 0; i < 5; ++i)
        picker.moveCursor(-1);
    EXPECT_EQ(picker.cursor, 0);
    picker.moveCursor(+1);
    EXPECT_EQ(picker.cursor, 1);
    // The cursor is not touched by set.
    picker.set(7);
    EXPECT_EQ(picker.cursor, 1);
}

TEST(PagePicker, DigitAtClampsItsIndex)
{
    PagePicker picker;
    picker.init(1234, 9999);
    EXPECT_EQ(picker.digitAt(-3), 1);
    EXPECT_EQ(picker.digitAt(9), 4);
}
