// What a desktop's window keeps between starts: the place file read and
// written, a remembered place brought onto a screen that may have changed,
// the titles it goes by, and its icon as a window manager reads it.

#include <gtest/gtest.h>

#include "display/window_icon.h"
#include "display/window_place.h"

TEST(WindowPlace, TheFileIsFourNumbersAndAnythingElseIsNoPlace)
{
    struct Case {
        const char* text;
        bool valid;
        WindowPlace place;
    };
    const Case cases[] = {
        {"2\n100\n150\n0\n", true, {2, 100, 150, false}},
        {"4\n0\n0\n1\n", true, {4, 0, 0, true}},
        {"3\n-20\n-5\n0\n", true, {3, -20, -5, false}}, // off the left and top: brought back below
        {"", false, {}},
        {"2\n100\n150\n0", false, {}},       // cut short
        {"2\n100\n150\n", false, {}},        // a line missing
        {"2\n100\n150\n0\n7\n", false, {}},  // one too many
        {"0\n100\n150\n0\n", false, {}},     // no multiple
        {"2\n100\n150\n2\n", false, {}},     // full screen neither 0 nor 1
        {"2\n1e3\n150\n0\n", false, {}},     // a word
        {"2\n 100\n150\n0\n", false, {}},    // a blank
        {"2\n9999999999\n150\n0\n", false, {}},
        {"2\r\n100\r\n150\r\n0\r\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        const std::optional<WindowPlace> place = parseWindowPlace(c.text);
        ASSERT_EQ(place.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(place->scale, c.place.scale);
        EXPECT_EQ(place->x, c.place.x);
        EXPECT_EQ(place->y, c.place.y);
        EXPECT_EQ(place->fullScreen, c.place.fullScreen);
        EXPECT_EQ(windowPlaceText(*place), c.text) << "written back as read";
    }
}

TEST(WindowPlace, ARememberedPlaceKeepsTheWholeWindowOnTodaysScreen)
{
    struct Case {
        WindowPlace kept;
        int width, height;
        WindowPlace placed;
    };
    const Case cases[] = {
        {{3, 100, 150, false}, 1920, 1080, {3, 100, 150, false}},
        {{3, 100, 150, true}, 1920, 1080, {3, 100, 150, true}},
        {{3, 1500, 900, false}, 1920, 1080, {3, 960, 360, false}}, // past the right and bottom edges
        {{3, -40, -10, false}, 1920, 1080, {3, 0, 0, false}},
        {{6, 100, 100, false}, 1366, 768, {3, 100, 48, false}}, // a smaller screen: the largest that fits
        {{2, 50, 50, false}, 200, 100, {1, 0, 0, false}},       // smaller than the picture
        {{5, 3000, 2000, false}, 0, 0, {5, 3000, 2000, false}}, // a screen of unknown size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kept.scale << " at " << c.kept.x << ", " << c.kept.y << " on "
                                        << c.width << " x " << c.height);
        const WindowPlace placed = placeOnScreen(c.kept, c.width, c.height);
        EXPECT_EQ(placed.scale, c.placed.scale);
        EXPECT_EQ(placed.x, c.placed.x);
        EXPECT_EQ(placed.y, c.placed.y);
        EXPECT_EQ(placed.fullScreen, c.placed.fullScreen);
    }
}

TEST(WindowPlace, TheTitleInUtf8AndInLatin1)
{
    struct Case {
        const char* path;
        const char* utf8;
        const char* latin1;
    };
    const Case cases[] = {
        {"/home/reader/book.djvu", "book.djvu \xE2\x80\x94 djvu320", "book.djvu - djvu320"},
        {"book.djvu", "book.djvu \xE2\x80\x94 djvu320", "book.djvu - djvu320"},
        {"/b/Caf\xC3\xA9.djvu", "Caf\xC3\xA9.djvu \xE2\x80\x94 djvu320", "Caf\xE9.djvu - djvu320"},
        {"/b/\xE6\x9B\xB8.djvu", "\xE6\x9B\xB8.djvu \xE2\x80\x94 djvu320", "?.djvu - djvu320"},
        {"/b/\xF0\x9F\x93\x96.djvu", "\xF0\x9F\x93\x96.djvu \xE2\x80\x94 djvu320", "?.djvu - djvu320"},
        {"/b/bad\xC3.djvu", "bad\xC3.djvu \xE2\x80\x94 djvu320", "bad?.djvu - djvu320"}, // broken UTF-8
        {"/b/\x80x.djvu", "\x80x.djvu \xE2\x80\x94 djvu320", "?x.djvu - djvu320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string title = windowTitle(c.path);
        EXPECT_EQ(title, c.utf8);
        EXPECT_EQ(latin1Title(title), c.latin1);
    }
}

// The property a window manager reads: the size, then the pixels as ARGB,
// the key colour transparent; a row's padding is no pixel.
TEST(WindowIcon, TheWindowManagersPropertyIsTheSizeThenOpaquePixelsAndTheKeyTransparent)
{
    const uint8_t rows[] = {
        255, 0, 255, 1, 2, 3, 0, 0, // two pixels and two bytes of padding
        0, 0, 0, 255, 0, 254, 9, 9,
    };
    const std::vector<unsigned long> property = netWmIcon(rows, 2, 2, 8);
    const std::vector<unsigned long> expected = {2, 2, 0x00000000ul, 0xFF010203ul, 0xFF000000ul, 0xFFFF00FEul};
    EXPECT_EQ(property, expected);
    EXPECT_TRUE(netWmIcon(rows, 0, 2, 8).empty());
}
