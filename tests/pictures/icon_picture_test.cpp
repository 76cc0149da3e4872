// The window's icon as make_pictures draws it from the desktop entry's SVG
// icon: the staged one, the SVG's rectangles in their colours on the key
// colour, and an SVG it cannot draw refused.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "display/window_icon.h"
#include "make_pictures_runner.h"
#include "tests/support/bmp_through_sdl.h"

#if !TARGET_GP2X_BUILD

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(Icon, TheStagedIconIsTheDesktopEntrysIconDrawn)
{
    ScratchDir scratch;
    const ProcessResult made = runMakePictures(scratch.path, std::string("icon ") + ICON_SVG + " icon.bmp");
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    EXPECT_EQ(fileBytes(scratch / "icon.bmp"), fileBytes(STAGE_DIR "/icon.bmp"));

    std::string error;
    const std::optional<Picture> icon = loadBmpThroughSdl(STAGE_DIR "/icon.bmp", error);
    ASSERT_TRUE(icon) << error;
    ASSERT_EQ(icon->width, kWindowIconSize);
    ASSERT_EQ(icon->height, kWindowIconSize);
    // The SVG is 64 units wide: one unit a pixel. Its frame, page, a line of
    // text and the bar under it, and nothing around them.
    struct Point {
        int x, y;
        Rgb colour;
    };
    const Rgb key{kIconKeyRed, kIconKeyGreen, kIconKeyBlue};
    const Point points[] = {
        {0, 0, key},     {63, 63, key},  {32, 4, key},   {3, 9, {0x0e, 0x1a, 0x34}},
        {8, 14, {0xf5, 0xf5, 0xf5}},     {20, 18, {0x0e, 0x1a, 0x34}}, {50, 18, {0xf5, 0xf5, 0xf5}},
        {32, 59, {0xff, 0xb8, 0x1c}},    {32, 57, key},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
        EXPECT_EQ(icon->at(point.x, point.y), point.colour);
    }
}

TEST(Icon, AnSvgWithAnythingButRectanglesIsRefused)
{
    ScratchDir scratch;
    writeFile(scratch / "round.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">\n"
              "  <rect x=\"0\" y=\"0\" width=\"64\" height=\"64\" fill=\"#ffffff\"/>\n"
              "  <circle cx=\"32\" cy=\"32\" r=\"20\" fill=\"#000000\"/>\n</svg>\n");
    const ProcessResult made = runMakePictures(scratch.path, "icon round.svg round.bmp");
    EXPECT_EQ(made.exitStatus, 1);
    EXPECT_EQ(made.output, "make_pictures: round.svg: cannot draw <circle>\n");
}

#endif
