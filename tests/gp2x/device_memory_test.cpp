// The device test build of the reader on a page too large for the device:
// the device's heap stops where its memory would, so the page fails like a
// damaged one, the reader shows it white and goes on.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/reader_session.h"
#include "tests/gp2x/device_board.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kButtonStart = 8;
constexpr int kButtonR = 11;
constexpr double kSettleSeconds = 120;

} // namespace

TEST(DeviceMemoryTest, APageTooLargeForTheDeviceIsShownWhiteAndTheReaderGoesOn)
{
    // Page 2, a colour page of 2400 x 2400, takes more heap to decode than
    // the device has; at subsample 12 it is 200 x 200, so R turns to page 3.
    ReaderSession::Source source({{720, 600, false}, {2400, 2400, true}, {960, 720, true}});
    ScratchDir dir;
    layOutStageFrom(DEVICE_TEST_STAGE, dir);
    std::filesystem::create_directories(dir / "devices");
    DeviceBoard board(dir / "devices");
    ReaderSession session(source, dir);
    RunningReader reader(dir.path, session.document.path, "reader-output.txt");
    session.watch(reader, [&board] { return board.screen(); }, kSettleSeconds, "reader");
    writeFile(session.document.path + ".save", "2\n12\n0\n0\n");
    ASSERT_TRUE(reader.start(std::string(DEVICE_TEST_STAGE) + "/djvu320",
                             {{"DJVU320_DEVICE_DIR", dir / "devices"},
                              {"DJVU320_MENU_RECORD", dir / "menu-record.txt"}}));

    ScreenPicture white(320, 240);
    for (int y = 20; y < 220; ++y)
        for (int x = 60; x < 260; ++x)
            white.set(x, y, 0xFFFF);
    session.settle(1, {2, 12, 0, 0}, white);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(reader.output().find("ddjvu: page 2 of '" + session.document.path + "' cannot be decoded ("),
              std::string::npos)
        << reader.output();

    board.press(kButtonR);
    session.expectShown(2, true, {3, 12, 0, 0}, nullptr, 0);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(reader.process.running());

    board.press(kButtonStart);
    ASSERT_TRUE(reader.process.waitForExit(kSettleSeconds));
    ASSERT_FALSE(reader.log().empty());
    EXPECT_EQ(reader.log().back(), "quit");
    EXPECT_EQ(reader.renderCount(), 2);
}
