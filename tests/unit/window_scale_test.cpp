// How a desktop window enlarges the 320 x 240 picture: the multiple chosen
// for a desktop and a request, where the enlarged picture lands, and the
// enlargement itself, each picture pixel an exact n x n block. Then the
// screen on SDL's dummy driver, whose window is the picture enlarged.

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <vector>

#include "app/app_context.h"
#include "display/screen.h"
#include "display/screen_geometry.h"
#include "display/window_scale.h"
#include "tests/unit/reader_fixture.h"

TEST(WindowScale, TheLargestMultipleThatFits)
{
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {
        {320, 240, 1},  {639, 479, 1},   {640, 480, 2},   {1000, 800, 3}, {1920, 1080, 4},
        {2560, 1440, 6}, {1280, 240, 1}, {100, 100, 1}, // smaller than the picture: 1, clipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(largestScale(c.width, c.height), c.scale);
    }
}

// The window opens at one multiple before its own; full screen is left for
// the window. The window manager's answer to the size left may come late.
TEST(WindowScale, OnlyTheSizeLeftLastAndSoonIsALateAnswer)
{
    struct Case {
        int width, height;
        unsigned leftAt, now;
        bool late;
    };
    const Case cases[] = {
        {320, 240, 500, 500, true},      {320, 240, 500, 2499, true}, // the size left, soon after
        {320, 240, 500, 2500, false},                                 // two seconds on: the user's
        {320, 240, 0, 100, false},                                    // no mode left yet
        {640, 480, 500, 600, false},     {320, 241, 500, 600, false}, // another size
        {320, 240, 4294967000u, 200, true},                           // across the ticks' wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " left at " << c.leftAt << ", now "
                                        << c.now);
        EXPECT_EQ(isLateAnswer(c.width, c.height, 320, 240, c.leftAt, c.now), c.late);
    }
}

TEST(WindowScale, TheWindowLeavesAQuarterOfTheScreenAndARequestIsKeptWhereItFits)
{
    struct Case {
        const char* requested;
        int desktopWidth, desktopHeight;
        int windowed, fullScreen, fixed;
        bool complains;
    };
    const Case cases[] = {
        {nullptr, 1920, 1080, 3, 4, 0, false},
        {nullptr, 2560, 1440, 4, 6, 0, false},
        {nullptr, 1366, 768, 2, 3, 0, false},
        {nullptr, 320, 240, 1, 1, 0, false},
        {"", 1920, 1080, 3, 4, 0, false},
        {nullptr, 0, 0, 1, 1, 0, false}, // no desktop known (the dummy driver)
        {"2", 1920, 1080, 2, 2, 2, false},
        {"4", 1920, 1080, 4, 4, 4, false},
        {"5", 1920, 1080, 4, 4, 4, true}, // does not fit: the largest that does
        {"9", 0, 0, 9, 9, 9, false},      // nothing to fit: as asked
        {"0", 1920, 1080, 3, 4, 0, true},
        {"-2", 1920, 1080, 3, 4, 0, true},
        {"3x", 1920, 1080, 3, 4, 0, true},
        {"big", 1920, 1080, 3, 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.requested ? c.requested : "(unset)") << " on "
                                        << c.desktopWidth << " x " << c.desktopHeight);
        ScaleChoice choice = chooseScale(c.requested, c.desktopWidth, c.desktopHeight);
        EXPECT_EQ(choice.windowed, c.windowed);
        EXPECT_EQ(choice.fullScreen, c.fullScreen);
        EXPECT_EQ(choice.fixed, c.fixed);
        EXPECT_EQ(!choice.complaint.empty(), c.complains) << choice.complaint;
    }
    EXPECT_EQ(chooseScale("5", 1920, 1080).complaint,
              "djvu320: DJVU320_SCALE=5 does not fit the 1920 x 1080 screen; using 4");
    EXPECT_EQ(chooseScale("big", 1920, 1080).complaint,
              "djvu320: DJVU320_SCALE=big is not a whole number from 1; using 3");
}

TEST(WindowScale, TheEnlargedPictureIsCentredInItsWindow)
{
    struct Case {
        int scale, windowWidth, windowHeight, x, y;
    };
    const Case cases[] = {
        {3, 960, 720, 0, 0}, {3, 1000, 800, 20, 40}, {4, 1920, 1080, 320, 60}, {1, 320, 240, 0, 0},
        {1, 200, 100, -60, -70}, // smaller than the picture: its middle shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x" << c.scale << " in " << c.windowWidth << " x " << c.windowHeight);
        ScaledPlacement place = placeScaled(c.scale, c.windowWidth, c.windowHeight);
        EXPECT_EQ(place.scale, c.scale);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.y, c.y);
    }
}

namespace {
// A picture whose every pixel differs from its neighbours.
std::vector<uint16_t> codedPicture(int width, int height)
{
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(x * 31 + y * 2048 + 1);
    return pixels;
}
} // namespace

TEST(WindowScale, EachPixelBecomesAnExactBlockAndNothingOutsideTheTargetIsWritten)
{
    struct Case {
        int scale, targetWidth, targetHeight, x, y;
    };
    const Case cases[] = {
        {3, 15, 12, 0, 0},  // exactly the enlarged picture
        {2, 14, 11, 2, 1},  // borders around it
        {3, 10, 7, -4, -2}, // clipped on every side
        {1, 5, 4, 0, 0},
    };
    const int width = 5, height = 4;
    const std::vector<uint16_t> source = codedPicture(width, height);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x" << c.scale << " at " << c.x << "," << c.y);
        const int pad = 3; // a pitch wider than the row: the padding stays untouched
        const int pitchPixels = c.targetWidth + pad;
        std::vector<uint16_t> target(static_cast<size_t>(pitchPixels) * c.targetHeight, 0xBEEF);
        scalePixels(source.data(), width * 2, width, height, c.scale, target.data(), pitchPixels * 2,
                    c.targetWidth, c.targetHeight, c.x, c.y);
        for (int ty = 0; ty < c.targetHeight; ++ty) {
            for (int tx = 0; tx < pitchPixels; ++tx) {
                const int sx = tx - c.x, sy = ty - c.y;
                const bool covered = tx < c.targetWidth && sx >= 0 && sy >= 0 &&
                                     sx < width * c.scale && sy < height * c.scale;
                const uint16_t expected =
                    covered ? source[static_cast<size_t>(sy / c.scale) * width + sx / c.scale] : 0xBEEF;
                ASSERT_EQ(target[static_cast<size_t>(ty) * pitchPixels + tx], expected) << tx << "," << ty;
            }
        }
    }
}

namespace {
// The screen on the dummy driver with DJVU320_SCALE set for its opening.
class ScaledScreenTest : public ReaderFixture {
protected:
    void TearDown() override
    {
        unsetenv("DJVU320_SCALE");
        ReaderFixture::TearDown();
    }
};
} // namespace

// The reader draws on its 320 x 240 picture as ever; the window shows it
// enlarged, pixel for pixel, and the log is the one of an unscaled start.
TEST_F(ScaledScreenTest, TheWindowShowsThePictureEnlargedAndTheLogStaysAsItIs)
{
    setenv("DJVU320_SCALE", "3", 1);
    openScreen();
    EXPECT_EQ(logLines(), std::vector<std::string>{"Selected mode 320 x 240"});
    ASSERT_EQ(g_screen->display->w, kScreenWidth);
    ASSERT_EQ(g_screen->display->h, kScreenHeight);
    SDL_Surface* window = SDL_GetVideoSurface();
    ASSERT_EQ(window->w, 3 * kScreenWidth);
    ASSERT_EQ(window->h, 3 * kScreenHeight);
    ASSERT_EQ(window->format->BitsPerPixel, 16);

    const std::vector<uint16_t> coded = codedPicture(kScreenWidth, kScreenHeight);
    SDL_Surface* picture = SDL_CreateRGBSurfaceFrom(const_cast<uint16_t*>(coded.data()), kScreenWidth,
                                                    kScreenHeight, 16, kScreenWidth * 2, 0xF800,
                                                    0x07E0, 0x001F, 0);
    g_screen->present(picture);
    SDL_FreeSurface(picture);
    for (int y = 0; y < window->h; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const char*>(window->pixels) +
                                                            y * window->pitch);
        for (int x = 0; x < window->w; ++x)
            ASSERT_EQ(row[x], coded[static_cast<size_t>(y / 3) * kScreenWidth + x / 3]) << x << "," << y;
    }
}

// A resize to a window the picture does not fill: the largest multiple that
// fits, centred on black; the kept request is not exceeded.
TEST_F(ScaledScreenTest, AResizedWindowKeepsAWholeMultipleOnBlack)
{
    setenv("DJVU320_SCALE", "2", 1);
    openScreen();
    SDL_FillRect(g_screen->display, nullptr, 0xFFFF);
    struct Case {
        int width, height, scale, x, y;
    };
    const Case cases[] = {{1000, 800, 2, 180, 160}, {500, 300, 1, 90, 30}, {640, 480, 2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SDL_Event resize = {};
        resize.type = SDL_VIDEORESIZE;
        resize.resize.w = c.width;
        resize.resize.h = c.height;
        g_screen->followWindow(resize);
        SDL_Surface* window = SDL_GetVideoSurface();
        ASSERT_EQ(window->w, c.width);
        ASSERT_EQ(window->h, c.height);
        int white = 0;
        for (int y = 0; y < window->h; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const char*>(window->pixels) +
                                                                y * window->pitch);
            for (int x = 0; x < window->w; ++x) {
                const bool inside = x >= c.x && y >= c.y && x < c.x + kScreenWidth * c.scale &&
                                    y < c.y + kScreenHeight * c.scale;
                ASSERT_EQ(row[x], inside ? 0xFFFF : 0) << x << "," << y;
                white += inside;
            }
        }
        EXPECT_EQ(white, kScreenWidth * kScreenHeight * c.scale * c.scale);
    }
}
