// The staged splash picture, and the two kinds that make_pictures draws.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "assets/splash_picture.h"
#include "make_pictures_runner.h"
#include "tests/support/bmp_through_sdl.h"

namespace {

// Opened as binary so that the bytes arrive unchanged. A file that cannot be opened reads as an
// empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// On failure the test is marked failed and a 0x0 picture returned, so the callers' size assertions
// stop them before any pixel is read.
Picture loadOrFail(const std::string& path)
{
    std::string error;
    std::optional<Picture> picture = loadBmpThroughSdl(path, error);
    EXPECT_TRUE(picture) << path << ": " << error;
    return picture ? *picture : Picture{};
}

TEST(Splash, StagedSplashFillsTheScreenAndIsNotBlank)
{
    const Picture splash = loadOrFail(STAGE_DIR "/splash.bmp");
    ASSERT_EQ(splash.width, kScreenWidth);
    ASSERT_EQ(splash.height, kScreenHeight);

    std::set<int> colours;
    int bright = 0;
    for (const Rgb& pixel : splash.pixels) {
        // Packs the channels into one number so the set can count distinct colours: 255, 128, 0
        // becomes 0xFF8000.
        colours.insert(pixel.red << 16 | pixel.green << 8 | pixel.blue);
        bright += pixel.luminance() >= 160;
    }
    EXPECT_GE(colours.size(), 16u);
    // Text, not a white or empty picture.
    EXPECT_GT(bright, kScreenWidth * kScreenHeight * 2 / 100);
    EXPECT_LT(bright, kScreenWidth * kScreenHeight * 40 / 100);
}

TEST(Splash, StagedSplashIsTheKindOfThisBuild)
{
    ScratchDir scratch;
    const ProcessResult made =
        runMakePictures(scratch.path, std::string("splash ") + SPLASH_FLAGS + " splash.bmp");
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    // Compares byte for byte, so drawing the splash twice with the same flags must give the same
    // file.
    EXPECT_EQ(fileBytes(scratch / "splash.bmp"), fileBytes(STAGE_DIR "/splash.bmp"));
}

TEST(Splash, HostAndDeviceSplashesShareTheTitleAndDifferInTheControls)
{
    ScratchDir scratch;
    const ProcessResult host = runMakePictures(scratch.path, "splash host.bmp");
    const ProcessResult device = runMakePictures(scratch.path, "splash --device device.bmp");
    ASSERT_EQ(host.exitStatus, 0) << host.output;
    ASSERT_EQ(device.exitStatus, 0) << device.output;
    EXPECT_EQ(host.output, "");
    const Picture hostSplash = loadOrFail(scratch / "host.bmp");
    const Picture deviceSplash = loadOrFail(scratch / "device.bmp");
    // The sizes are asserted before the loops because the pixel access below does no range check
    // of its own.
    ASSERT_EQ(hostSplash.width, kScreenWidth);
    ASSERT_EQ(hostSplash.height, kScreenHeight);
    ASSERT_EQ(deviceSplash.width, kScreenWidth);
    ASSERT_EQ(deviceSplash.height, kScreenHeight);

    // The conditional below picks the counter itself, not its value, so rows above
    // kSplashTitleHeight add to the first and the remaining rows to the second.
    int titleDiffers = 0, controlsDiffer = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            (y < kSplashTitleHeight ? titleDiffers : controlsDiffer) +=
                hostSplash.at(x, y) != deviceSplash.at(x, y);
    EXPECT_EQ(titleDiffers, 0);
    // More than 3 percent of the whole screen must differ, although only the rows below the title
    // can contribute.
    EXPECT_GT(controlsDiffer, kScreenWidth * kScreenHeight * 3 / 100);
}

} // namespace
