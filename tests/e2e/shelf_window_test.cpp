// The staged library screen in a real X window (Xvfb), its keys typed with
// xdotool and its window photographed with xwd: what a desktop user sees and
// what the launcher is handed.
#include <gtest/gtest.h>

#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "display/screen_geometry.h"
#include "shelf/book_search.h"
#include "shelf/shelf_book.h"
#include "shelf/shelf_picture.h"
#include "tests/e2e/expected_screen.h"
#include "tests/e2e/picture_files.h"
#include "tests/e2e/x_server.h"
#include "tests/support/child_process.h"
#include "tests/support/screen_picture.h"
#include "tests/support/test_support.h"

namespace {

// The first limit bounds the waits for the shelf itself, the second a single run of xdotool or
// xwd.
constexpr double kWindowSeconds = 60;
constexpr double kToolSeconds = 30;

// Screenshots hold 565 pixels, so a colour from the drawing code has to be reduced the same way
// before it can equal one.
uint16_t screenPixel(Colour colour)
{
    return pixelFromRgb(colour.red, colour.green, colour.blue);
}

// The staged `shelf` started in `dir` on the server, its standard output
// and error apart.
struct ShelfWindow {
    // Both arguments are kept by reference and must outlive this object; in these tests they are
    // members of the fixture.
    ShelfWindow(const XServer& server, const ScratchDir& dir) : server(server), dir(dir) {}

    const XServer& server;
    const ScratchDir& dir;
    ChildProcess process;
    // Zero means that no window has been found.
    unsigned long window = 0;
    double started = 0;
    int screenshots = 0;

    std::string outputPath() const { return dir / ".shelf-output"; }
    std::string errorsPath() const { return dir / ".shelf-errors"; }

    // Starts it and waits for its window, titled `title`.
    bool start(const std::vector<std::string>& args, const std::string& title)
    {
        std::vector<std::string> argv = {stageDir() + "/shelf"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::string> environment = server.clientEnvironment();
        // The tests read screenshots at the layout's own coordinates and expect them to be
        // kScreenWidth by kScreenHeight.
        environment["DJVU320_SCALE"] = "1";
        // Truncated at each start, because several shelves run one after another in the same
        // folder and a test must not read the output of the one before.
        const int output = open(outputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = open(errorsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Taken before the spawn, so times measured from it include the start-up.
        started = monotonicSeconds();
        const bool spawned = process.spawn(argv, dir.path, environment, output, errors);
        // The child writes through its own descriptors. Closing ours before the result is looked
        // at covers a failed spawn too.
        close(output);
        close(errors);
        if (!spawned)
            return false;
        // A shelf that dies early also ends the wait. The window is then still 0 and start()
        // returns false without using up the whole minute.
        waitUntil(
            [this, &title] {
                if (!process.running())
                    return true;
                ProcessResult found = runTool({"xdotool", "search", "--name", title}, dir.path,
                                              server.clientEnvironment(), kToolSeconds);
                for (const std::string& line : splitLines(found.output)) {
                    // The tool's output may hold messages besides window numbers, and std::stoul
                    // would throw on those. The cast is needed because isdigit is undefined for
                    // negative char values. If several windows match, the last one listed is kept.
                    if (!line.empty() && isdigit(static_cast<unsigned char>(line[0])))
                        window = std::stoul(line);
                }
                return window != 0;
            },
            kWindowSeconds);
        if (window == 0)
            return false;
        // Without a window manager the keys go where the pointer is.
        ProcessResult pointed = runTool({"xdotool", "mousemove", "--window", std::to_string(window), "10", "10"},
                                        dir.path, server.clientEnvironment(), kToolSeconds);
        return pointed.exited && pointed.exitStatus == 0;
    }

    // True means that xdotool has sent the keys, not that the shelf has acted on them. Callers
    // therefore wait for a highlight or for the process to end before they check anything.
    bool press(const std::vector<std::string>& keys)
    {
        std::vector<std::string> argv = {"xdotool", "key", "--delay", "20"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        ProcessResult result = runTool(argv, dir.path, server.clientEnvironment(), kToolSeconds);
        return result.exited && result.exitStatus == 0;
    }

    ScreenPicture screenshot()
    {
        // Two names are used in turn and each dump is deleted once read, so the repeated polling
        // of the screen does not fill the folder.
        const std::string path = dir / ("screen" + std::to_string(screenshots++ % 2) + ".xwd");
        ProcessResult result = runTool({"xwd", "-silent", "-id", std::to_string(window), "-out", path}, dir.path,
                                       server.clientEnvironment(), kToolSeconds);
        // This function returns a value, so it cannot use a fatal ASSERT. After a failed xwd the
        // test goes on to readXwd, which throws when it cannot read the file.
        EXPECT_TRUE(result.exited && result.exitStatus == 0) << result.output;
        ScreenPicture picture = readXwd(path);
        unlink(path.c_str());
        return picture;
    }

    // The highlighted row on the screen, -1 when none is: the first row whose
    // left edge shows the highlight.
    int highlightedRow()
    {
        // One screenshot serves all rows, so the answer describes a single moment even if the
        // shelf redraws meanwhile.
        const ScreenPicture picture = screenshot();
        for (int i = 0; i < kShelfRowsPerScreen; ++i) {
            // Samples one pixel per row, three from the left edge and one below the row's top.
            if (picture.at(3, kShelfListTop + i * kShelfRowHeight + 1) == screenPixel(shelf_colours::kHighlight))
                return i;
        }
        return -1;
    }

    // Waits for the highlight to reach `row` (the picture follows each press).
    bool highlightReaches(int row)
    {
        // Each try takes a fresh screenshot.
        return waitUntil([this, row] { return highlightedRow() == row; }, kWindowSeconds);
    }

    bool ended() { return process.waitForExit(kWindowSeconds); }
    std::string output() const { return readFile(outputPath()); }
    std::string errors() const { return readFile(errorsPath()); }
};

class ShelfWindowTest : public ::testing::Test {
protected:
    // Declared before the server, so it is destroyed after it: the server was started in this
    // folder.
    ScratchDir dir;
    XServer server;

    void SetUp() override { ASSERT_TRUE(server.start(dir.path)) << server.error; }

    // A folder of books named `names` under `folder`, none read.
    void shelveBooks(const std::string& folder, const std::vector<std::string>& names)
    {
        std::filesystem::create_directories(dir / folder);
        for (const std::string& name : names)
            writeFile(dir / folder + "/" + name + ".djvu", "");
    }

    // Makes `book` read `ageSeconds` ago, at `page` of `pages`.
    void markRead(const std::string& book, int page, int pages, long ageSeconds)
    {
        // The dump gives the book its page count, here with every page 100 x 100. The first line
        // of the .save file is the page reached, followed by subsample 1 and offsets 0, 0.
        writeFile(dir / book + ".dump", dumpText(std::vector<std::pair<int, int>>(static_cast<size_t>(pages), {100, 100})));
        writeFile(dir / book + ".save", std::to_string(page) + "\n1\n0\n0\n");
        struct timeval now;
        gettimeofday(&now, nullptr);
        const struct timeval times[2] = {{now.tv_sec - ageSeconds, 0}, {now.tv_sec - ageSeconds, 0}};
        // Must follow the write, which would set the file's time to now. The shelf's order, newest
        // read first, rests on these times.
        utimes((dir / book + ".save").c_str(), times);
    }
};

// What the screen should show for the books of `folders` in `dir` with
// `row` highlighted, drawn in the test from the library's own parts.
ScreenPicture expectedList(const ScratchDir& dir, const std::vector<std::string>& folders, int row)
{
    // Reads the same files as the shelf does, so call it after the books have been shelved and
    // marked. Agreement then shows that the window presents what these functions draw for that
    // row.
    std::vector<ShelfBook> books;
    for (const std::string& path : collectDocuments(folders, "", dir.path))
        books.push_back(readShelfBook(path));
    orderShelf(&books);
    Raster raster(kScreenWidth, kScreenHeight, shelf_colours::kBackground);
    drawShelf(raster, kShelfTitle, books, ListCursor{row, static_cast<int32_t>(books.size()), kShelfRowsPerScreen},
              keyLine(true, false));
    return screenPictureOfRaster(raster);
}

// The literal is split because the "e" that follows is a hex digit and would otherwise be taken
// into the escape before it.
const char* const kCechov = "\xC4\x8C" "echov \xE2\x80\x93 Stories";

} // namespace

TEST_F(ShelfWindowTest, OpenMoveDownAndChooseGivesThatBooksPath)
{
    shelveBooks("books", {"alpha", kCechov, "zeta"});
    // Read a minute ago against an hour ago for alpha, so zeta comes first although its name sorts
    // last.
    markRead("books/zeta.djvu", 3, 10, 60);
    markRead("books/alpha.djvu", 7, 9, 3600);
    ShelfWindow shelf{server, dir};
    ASSERT_TRUE(shelf.start({"books"}, kShelfTitle)) << shelf.errors();
    // The search in start() is satisfied by a part of the title; this compares the whole of it.
    EXPECT_EQ(windowTitle(server.display, shelf.window), "Library \xE2\x80\x94 djvu320");
    const ScreenPicture first = shelf.screenshot();
    EXPECT_EQ(first.width, kScreenWidth);
    EXPECT_EQ(first.height, kScreenHeight);
    EXPECT_TRUE(shelf.highlightReaches(0));

    // Newest read first: zeta, alpha, then Čechov, never read.
    ASSERT_TRUE(shelf.press({"Down"}));
    EXPECT_TRUE(shelf.highlightReaches(1));
    const PictureComparison shown = comparePictures(shelf.screenshot(), expectedList(dir, {"books"}, 1));
    EXPECT_TRUE(shown.agrees()) << shown.describe();
    ASSERT_TRUE(shelf.press({"Down"}));
    EXPECT_TRUE(shelf.highlightReaches(2));
    ASSERT_TRUE(shelf.press({"Return"}));
    ASSERT_TRUE(shelf.ended());
    EXPECT_TRUE(shelf.process.exited);
    EXPECT_EQ(shelf.process.exitStatus, 0) << shelf.errors();
    // The folder was passed as the relative "books", yet the line printed must carry the full
    // path, with the non-ASCII name unchanged.
    EXPECT_EQ(shelf.output(), dir / "books/" + kCechov + ".djvu\n");
    EXPECT_EQ(shelf.errors(), "");
}

TEST_F(ShelfWindowTest, EveryWayOutWithoutChoosingPrintsNothingAndEndsWith3)
{
    shelveBooks("books", {"one", "two"});
    const std::vector<std::string> ways = {"q", "Escape", "close"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        ShelfWindow shelf{server, dir};
        ASSERT_TRUE(shelf.start({"books"}, kShelfTitle)) << shelf.errors();
        // Keys go to a screen that shows its list, so none is typed before it listens.
        ASSERT_TRUE(shelf.highlightReaches(0));
        // Moves off the first row, so that leaving prints nothing even after the user has moved
        // through the list.
        ASSERT_TRUE(shelf.press({"Down"}));
        EXPECT_TRUE(shelf.highlightReaches(1));
        if (way == "close")
            ASSERT_TRUE(askWindowToClose(server.display, shelf.window));
        else
            ASSERT_TRUE(shelf.press({way}));
        ASSERT_TRUE(shelf.ended());
        EXPECT_TRUE(shelf.process.exited);
        // Status 3 tells a caller that no book was chosen; a choice ends with 0.
        EXPECT_EQ(shelf.process.exitStatus, 3) << shelf.errors();
        EXPECT_EQ(shelf.output(), "");
    }
}

TEST_F(ShelfWindowTest, PageDownAndUpMoveAScreenfulAndStopAtTheEnds)
{
    std::vector<std::string> names;
    // Two full screens and four books more. The padded numbers make the order by name equal the
    // order by index, since "book 10" would otherwise come before "book 2".
    for (int i = 0; i < kShelfRowsPerScreen * 2 + 4; ++i)
        names.push_back("book " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    shelveBooks("many", names);
    struct Case {
        std::vector<std::string> keys;
        int chosen;
    };
    const int last = static_cast<int>(names.size()) - 1;
    // With R rows per screen the last index is 2R + 3. Three times Next goes to R, 2R and then
    // stops at 2R + 3, from where Prior leads to R + 3. Down, Down, Prior would reach 2 - R and
    // stops at 0. In the final case the third Down reaches the last book and the other three
    // change nothing.
    const Case cases[] = {
        {{"Down", "Next"}, 1 + kShelfRowsPerScreen},
        {{"Next", "Next", "Next"}, last},
        {{"Next", "Next", "Next", "Prior"}, last - kShelfRowsPerScreen},
        {{"Down", "Down", "Prior"}, 0},
        {{"Up"}, 0},
        {{"Next", "Next", "Down", "Down", "Down", "Down", "Down", "Down"}, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        ShelfWindow shelf{server, dir};
        ASSERT_TRUE(shelf.start({"many"}, kShelfTitle)) << shelf.errors();
        ASSERT_TRUE(shelf.highlightReaches(0));
        ASSERT_TRUE(shelf.press(c.keys));
        // The list turns by whole screens, so book 1 + R is highlighted in row 1 of the second
        // screen.
        EXPECT_TRUE(shelf.highlightReaches(c.chosen % kShelfRowsPerScreen));
        ASSERT_TRUE(shelf.press({"Return"}));
        ASSERT_TRUE(shelf.ended());
        EXPECT_EQ(shelf.process.exitStatus, 0) << shelf.errors();
        // The path settles which book it was, as books on different screens share the same
        // highlighted row.
        EXPECT_EQ(shelf.output(), dir / "many/" + names[static_cast<size_t>(c.chosen)] + ".djvu\n");
    }
}

TEST_F(ShelfWindowTest, AnEmptyFolderShowsASentenceAndChoosingDoesNothing)
{
    std::filesystem::create_directories(dir / "nothing here");
    ShelfWindow shelf{server, dir};
    ASSERT_TRUE(shelf.start({"nothing here"}, kShelfTitle)) << shelf.errors();
    // Text below the title line, and no highlighted row.
    auto textPixels = [&shelf] {
        const ScreenPicture picture = shelf.screenshot();
        int ink = 0;
        // Stays between the title and the footer, whose own text would otherwise count as the
        // sentence.
        for (int y = kShelfListTop; y < kShelfFooterTop; ++y) {
            for (int x = 0; x < kScreenWidth; ++x)
                ink += picture.at(x, y) == screenPixel(shelf_colours::kText);
        }
        return ink;
    };
    // Polled, because start() returns once the window exists, which may be before anything has
    // been drawn in it.
    EXPECT_TRUE(waitUntil([&textPixels] { return textPixels() > 200; }, kWindowSeconds));
    EXPECT_EQ(shelf.highlightedRow(), -1);
    // Return comes first: had it chosen something, the shelf would have ended with 0 and a path.
    // Status 3 and no output show that it was the q that ended it.
    ASSERT_TRUE(shelf.press({"Return", "Down", "q"}));
    ASSERT_TRUE(shelf.ended());
    EXPECT_EQ(shelf.process.exitStatus, 3);
    EXPECT_EQ(shelf.output(), "");
}

TEST_F(ShelfWindowTest, ASentenceOutlastsAnEarlyKeyAndGoesAtALaterOne)
{
    ShelfWindow shelf{server, dir};
    // With --say the window bears another title than the list, so the search has to look for that
    // one.
    ASSERT_TRUE(shelf.start({"--say", "The document could not be opened: it is not a DjVu file."}, "djvu320"))
        << shelf.errors();
    // In the list this key leaves at once; here it arrives too early and must have no effect.
    ASSERT_TRUE(shelf.press({"q"}));
    // Still there a second later (it keeps a sentence at least 2 s).
    usleep(1000000);
    EXPECT_TRUE(shelf.process.running());
    EXPECT_TRUE(waitUntil([&shelf] { return monotonicSeconds() - shelf.started > 2.2; }, 5));
    // A key now ends it (again and again, for a start slowed by an emulator).
    EXPECT_TRUE(waitUntil([&shelf] { return !shelf.press({"space"}) || !shelf.process.running(); }, 20));
    ASSERT_TRUE(shelf.ended());
    const double seconds = monotonicSeconds() - shelf.started;
    // A sentence that has been dismissed ends with 0, unlike a list left without a choice, and
    // prints nothing either.
    EXPECT_EQ(shelf.process.exitStatus, 0) << shelf.errors();
    EXPECT_EQ(shelf.output(), "");
    EXPECT_GE(seconds, 2.0);
    EXPECT_LT(seconds, 10.0);
}
