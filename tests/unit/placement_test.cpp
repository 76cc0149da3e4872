/*
 * Checks how a picture is placed on a 320 x 240 display: centred on an axis where it is smaller,
 * cut to the display where it is larger.
 */
#include <gtest/gtest.h>

#include "display/placement.h"

TEST(Placement, CentresSmallerPicturesOnBlackEachAxisByItself)
{
    struct Case {
        int32_t width, height;
        Placement expected;
    };
    // Odd remainders round up: width 101 starts at 110, not 109. The fill flag is set as soon as
    // one axis falls short, as for 400 x 100.
    const Case cases[] = {
        {320, 240, {false, 0, 0, 0, 0}},
        {200, 240, {true, 60, 0, 200, 240}},
        {101, 50, {true, 110, 95, 101, 50}},
        {400, 100, {true, 0, 70, 320, 100}},
        {400, 300, {false, 0, 0, 0, 0}},
        {319, 240, {true, 1, 0, 319, 240}},
        {0, 0, {true, 160, 120, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Placement p = placeOnDisplay(c.width, c.height, 320, 240);
        EXPECT_EQ(p.fill, c.expected.fill);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}
