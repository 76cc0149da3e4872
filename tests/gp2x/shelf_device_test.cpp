// The device test build of the library screen, run as on the GP2X: its
// display is the board's framebuffer file, its buttons bits of the board's
// register file (under the emulator in a cross build). What it shows, what
// it prints and how it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "display/screen_geometry.h"
#include "shelf/book_search.h"
#include "shelf/shelf_book.h"
#include "shelf/shelf_picture.h"
#include "tests/e2e/expected_screen.h"
#include "tests/gp2x/device_board.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kSettleSeconds = 60;

enum Button { kDown = 4, kStart = 8, kR = 11, kB = 13, kX = 14 };

class ShelfDeviceTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::unique_ptr<DeviceBoard> board;

    void SetUp() override
    {
        std::filesystem::create_directories(dir / "devices");
        std::filesystem::create_directories(dir / "documents/novels");
        board = std::make_unique<DeviceBoard>(dir / "devices");
    }

    // Starts the device test build in `process` on `folders`, its standard
    // output and error in "output.txt" and "errors.txt".
    bool start(ChildProcess& process, const std::vector<std::string>& folders)
    {
        std::vector<std::string> argv = {std::string(DEVICE_TEST_STAGE) + "/shelf"};
        argv.insert(argv.end(), folders.begin(), folders.end());
        const int output = open((dir / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = open((dir / "errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool spawned = process.spawn(argv, dir.path, {{"DJVU320_DEVICE_DIR", board->folder}}, output, errors);
        close(output);
        close(errors);
        return spawned;
    }

    // The highlighted row on the framebuffer, -1 when none is.
    int highlightedRow() const
    {
        const ScreenPicture screen = board->screen();
        const Colour c = shelf_colours::kHighlight;
        for (int i = 0; i < kShelfRowsPerScreen; ++i) {
            if (screen.at(3, kShelfListTop + i * kShelfRowHeight + 1) == pixelFromRgb(c.red, c.green, c.blue))
                return i;
        }
        return -1;
    }

    bool highlightReaches(int row)
    {
        return waitUntil([this, row] { return highlightedRow() == row; }, kSettleSeconds);
    }
};

} // namespace

TEST_F(ShelfDeviceTest, TheButtonsMoveTheHighlightAndBChoosesThatBook)
{
    writeFile(dir / "documents/first.djvu", "");
    writeFile(dir / "documents/novels/second book.djvu", "");
    for (int i = 0; i < kShelfRowsPerScreen; ++i)
        writeFile(dir / ("documents/volume " + std::to_string(i) + ".djvu"), "");
    ChildProcess shelf;
    ASSERT_TRUE(start(shelf, {"documents"}));
    ASSERT_TRUE(highlightReaches(0)) << readFile(dir / "errors.txt");
    board->press(kDown);
    ASSERT_TRUE(highlightReaches(1));
    // R: a screenful on, the highlight at the same height.
    board->press(kR);
    ASSERT_TRUE(highlightReaches(1));
    // The picture is the library's own, with the device's buttons named.
    std::vector<ShelfBook> books;
    for (const std::string& path : collectDocuments({"documents"}, "", dir.path))
        books.push_back(readShelfBook(path));
    orderShelf(&books);
    Raster expected(kScreenWidth, kScreenHeight, shelf_colours::kBackground);
    drawShelf(expected, kShelfTitle, books, ListCursor{10, static_cast<int32_t>(books.size()), kShelfRowsPerScreen},
              keyLine(false, false));
    const PictureComparison shown = comparePictures(board->screen(), screenPictureOfRaster(expected));
    EXPECT_TRUE(shown.agrees()) << shown.describe();
    board->press(kB);
    ASSERT_TRUE(shelf.waitForExit(kSettleSeconds));
    EXPECT_TRUE(shelf.exited);
    EXPECT_EQ(shelf.exitStatus, 0) << readFile(dir / "errors.txt");
    // By name: first, second book, volume 0 ... volume 8; row 1 + 9 is volume 8.
    EXPECT_EQ(readFile(dir / "output.txt"), dir / "documents/volume 8.djvu\n");
}

TEST_F(ShelfDeviceTest, StartAndXLeaveWithoutChoosing)
{
    writeFile(dir / "documents/only.djvu", "");
    for (int button : {kStart, kX}) {
        SCOPED_TRACE(button);
        // A board of its own, its display black: the last run's picture
        // must not pass for this one's.
        board.reset();
        const std::string devices = dir / ("devices-" + std::to_string(button));
        std::filesystem::create_directories(devices);
        board = std::make_unique<DeviceBoard>(devices);
        ChildProcess running;
        ASSERT_TRUE(start(running, {"documents", "no such folder"}));
        ASSERT_TRUE(highlightReaches(0)) << readFile(dir / "errors.txt");
        board->press(button);
        ASSERT_TRUE(running.waitForExit(kSettleSeconds));
        EXPECT_TRUE(running.exited);
        EXPECT_EQ(running.exitStatus, 3);
        EXPECT_EQ(readFile(dir / "output.txt"), "");
    }
}
