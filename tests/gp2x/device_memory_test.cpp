// The device test build of the reader on pages it cannot show as they are: a
// page too large for a full decode on the device (the device's heap stops
// where its memory would), shown coarser; the missing page of an indirect
// document and a page of no pixels, shown white. The reader goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "tests/e2e/expected_screen.h"
#include "tests/e2e/reader_session.h"
#include "tests/gp2x/device_board.h"
#include "tests/support/djvu_maker.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kButtonStart = 8;
constexpr int kButtonR = 11;
constexpr double kSettleSeconds = 120;

} // namespace

// Page 2 takes more heap to decode in full than the device has: it is shown
// whole but coarser, decoded from its first background chunk alone, as
// DjVuLibre renders that page, with the renderer's one line; the reader
// goes on to the next.
TEST(DeviceMemoryTest, APageTooLargeForTheDeviceIsShownCoarserAndTheReaderGoesOn)
{
    // Page 2, a colour page of 2400 x 2400; at subsample 12 it is 200 x 200,
    // so R turns to page 3.
    ReaderSession::Source source({{720, 600, false}, {2400, 2400, true}, {960, 720, true}});
    ScratchDir dir;
    layOutStageFrom(DEVICE_TEST_STAGE, dir);
    std::filesystem::create_directories(dir / "devices");
    DeviceBoard board(dir / "devices");
    ReaderSession session(source, dir);
    TestDocument firstChunk{{{2400, 2400, true}},
                            firstBackgroundChunkPage(session.document.path, 2, dir / "first-chunk.djvu")};
    std::filesystem::create_directories(dir / "expected-coarser");
    ExpectedScreen coarser(firstChunk, dir / "expected-coarser", dir / "digits.bmp");
    RunningReader reader(dir.path, session.document.path, "reader-output.txt");
    session.watch(reader, [&board] { return board.screen(); }, kSettleSeconds, "reader");
    writeFile(session.document.path + ".save", "2\n12\n0\n0\n");
    ASSERT_TRUE(reader.start(std::string(DEVICE_TEST_STAGE) + "/djvu320",
                             {{"DJVU320_DEVICE_DIR", dir / "devices"},
                              {"DJVU320_MENU_RECORD", dir / "menu-record.txt"}}));

    session.settle(1, {2, 12, 0, 0}, coarser.page(1, 12, 0, 0));
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(reader.output().find("ddjvu: page 2 of '" + session.document.path +
                                   "' is too large for the device's memory: it is shown coarser, from the first 1 "
                                   "of its "),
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

// An indirect document whose second page's file is missing opens; the pages
// there are shown as DjVuLibre renders them, the missing one white at the
// size of the page before it, with the renderer's one line.
TEST(DeviceMemoryTest, AnIndirectDocumentWithAMissingFileOpensAndShowsThatPageWhite)
{
    ReaderSession::Source source({{720, 600, false}, {960, 720, true}, {840, 480, false}});
    ScratchDir dir;
    layOutStageFrom(DEVICE_TEST_STAGE, dir);
    std::filesystem::create_directories(dir / "devices");
    DeviceBoard board(dir / "devices");
    ReaderSession session(source, dir);
    // book.djvu becomes the index of page files beside it ("page<N>.djvu").
    std::filesystem::create_directories(dir / "bundle");
    std::filesystem::rename(session.document.path, dir / "bundle/book.djvu");
    makeIndirect(dir / "bundle/book.djvu", dir.path, "book.djvu");
    ASSERT_TRUE(std::filesystem::remove(dir / "page2.djvu"));
    RunningReader reader(dir.path, session.document.path, "reader-output.txt");
    session.watch(reader, [&board] { return board.screen(); }, kSettleSeconds, "reader");
    writeFile(session.document.path + ".save", "1\n12\n0\n0\n");
    ASSERT_TRUE(reader.start(std::string(DEVICE_TEST_STAGE) + "/djvu320",
                             {{"DJVU320_DEVICE_DIR", dir / "devices"},
                              {"DJVU320_MENU_RECORD", dir / "menu-record.txt"}}));
    session.expectShown(1, true, {1, 12, 0, 0}, nullptr, 0);
    ASSERT_FALSE(HasFailure());

    // Page 1's 720 x 600 at subsample 12: 60 x 50, in the middle.
    ScreenPicture white(320, 240);
    for (int y = 95; y < 145; ++y)
        for (int x = 130; x < 190; ++x)
            white.set(x, y, 0xFFFF);
    board.press(kButtonR);
    session.settle(2, {2, 12, 0, 0}, white);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(reader.output().find("ddjvu: page 2 of '" + session.document.path + "' cannot be decoded ("),
              std::string::npos)
        << reader.output();

    board.press(kButtonR);
    session.expectShown(3, true, {3, 12, 0, 0}, nullptr, 0);
    ASSERT_FALSE(HasFailure());
    board.press(kButtonStart);
    ASSERT_TRUE(reader.process.waitForExit(kSettleSeconds));
    ASSERT_FALSE(reader.log().empty());
    EXPECT_EQ(reader.log().back(), "quit");
}

// A page of 0 x 0 is shown white, the whole screen, and no renderer is
// asked for a window it would refuse.
TEST(DeviceMemoryTest, APageOfNoPixelsIsShownWhiteWithoutARenderer)
{
    ScratchDir dir;
    layOutStageFrom(DEVICE_TEST_STAGE, dir);
    std::filesystem::create_directories(dir / "devices");
    DeviceBoard board(dir / "devices");
    // A page of nothing but its INFO chunk: 0 x 0, version 24, 300 dpi.
    const std::string info("\0\0\0\0\x18\0\x2c\x01\x16\x01", 10);
    const std::string page = "DJVUINFO" + std::string("\0\0\0\x0a", 4) + info;
    const std::string document = dir / "zero.djvu";
    writeFile(document, "AT&TFORM" + std::string("\0\0\0", 3) + static_cast<char>(page.size()) + page);
    RunningReader reader(dir.path, document, "reader-output.txt");
    ASSERT_TRUE(reader.start(std::string(DEVICE_TEST_STAGE) + "/djvu320",
                             {{"DJVU320_DEVICE_DIR", dir / "devices"},
                              {"DJVU320_MENU_RECORD", dir / "menu-record.txt"}}));
    auto allWhite = [&board] {
        ScreenPicture screen = board.screen();
        return !screen.pixels.empty() &&
               std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint16_t p) { return p == 0xFFFF; });
    };
    for (int tries = 0; tries < kSettleSeconds * 10 && !allWhite(); ++tries)
        usleep(100000);
    EXPECT_TRUE(allWhite());
    EXPECT_NE(readFile(document + ".dump").find(" DjVu 0x0, v24, 300 dpi"), std::string::npos);
    board.press(kButtonStart);
    ASSERT_TRUE(reader.process.waitForExit(kSettleSeconds));
    EXPECT_EQ(reader.renderCount(), 0);
    EXPECT_EQ(reader.output(), "");
    ASSERT_FALSE(reader.log().empty());
    EXPECT_EQ(reader.log().back(), "quit");
}
