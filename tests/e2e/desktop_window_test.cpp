// The staged viewer in a real X window on a 1920 x 1080 screen: the
// picture enlarged by a whole multiple, pixel for pixel, in the window, in
// full screen and in a resized window; the desktop's own keys and the mouse
// wheel; a multiple asked for; the window's title. Each screen is checked
// against DjVuLibre's own picture of the window (or the digit sheet's
// cells), enlarged.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/picture_files.h"
#include "tests/e2e/reader_session.h"
#include "tests/e2e/viewer_window.h"
#include "tests/e2e/x_server.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kSettleSeconds = 30;
constexpr int kDesktopWidth = 1920;
constexpr int kDesktopHeight = 1080;

using Position = ReaderSession::Position;

// Page 2 in colour and shorter than the others, so Space soon reaches its bottom.
const std::vector<TestPage> kPages = {{720, 600, false}, {480, 360, true}, {840, 660, false}};

class DesktopWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { source = std::make_unique<ReaderSession::Source>(kPages); }
    static void TearDownTestSuite() { source.reset(); }

    void SetUp() override
    {
        server.screen = std::to_string(kDesktopWidth) + "x" + std::to_string(kDesktopHeight) + "x16";
        ASSERT_TRUE(server.start(dir.path)) << server.error;
        layOutStage(dir);
        session = std::make_unique<ReaderSession>(*source, dir);
    }

    // Starts the viewer, whose screen is the window's picture taken back by
    // `scale`, and waits for its first page.
    void start(RunningReader& viewer, ViewerWindow& window, int scale)
    {
        ASSERT_TRUE(window.start()) << window.error;
        ASSERT_TRUE(window.point());
        session->watch(
            viewer, [&window, scale] { return window.screenshot().blocks(0, 0, scale, 320, 240); },
            kSettleSeconds, "viewer");
        session->expectShown(1, false, {1, 1, 0, 0}, nullptr, 0);
    }

    // `shot` holds `frame` enlarged by `scale` at (x, y), each pixel an exact
    // block, and black everywhere else.
    static void expectEnlarged(const ScreenPicture& shot, const ScreenPicture& frame, int scale, int x,
                               int y, int width, int height)
    {
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);
        const ScreenPicture inside = shot.cut(x, y, 320 * scale, 240 * scale);
        EXPECT_EQ(inside.pixels, shot.blocks(x, y, scale, 320, 240).enlarged(scale).pixels)
            << "not exact " << scale << " x " << scale << " blocks";
        PictureComparison comparison = comparePictures(inside, frame.enlarged(scale));
        EXPECT_TRUE(comparison.agrees()) << comparison.describe();
        ScreenPicture around = shot;
        around.paste(ScreenPicture(320 * scale, 240 * scale), x, y);
        EXPECT_EQ(around.pixels, ScreenPicture(width, height).pixels) << "the border is not black";
    }

    // Waits until full screen shows page 1 four times enlarged in the middle
    // of the screen, then checks it pixel by pixel.
    void expectFullScreen(ViewerWindow& window)
    {
        const ScreenPicture frame = session->expected.page(1, 1, 0, 0);
        ScreenPicture shot;
        waitUntil(
            [&] {
                shot = window.screenshotOfScreen();
                return comparePictures(shot.blocks(320, 60, 4, 320, 240), frame).agrees();
            },
            kSettleSeconds);
        expectEnlarged(shot, frame, 4, 320, 60, kDesktopWidth, kDesktopHeight);
    }

    static inline std::unique_ptr<ReaderSession::Source> source;

    ScratchDir dir;
    XServer server;
    std::unique_ptr<ReaderSession> session;
};

// The same screen with a window manager (openbox), as a desktop has: the
// window in a frame of its own, placed and sized by the manager.
class ManagedWindowTest : public DesktopWindowTest {
protected:
    void SetUp() override
    {
        DesktopWindowTest::SetUp();
        ASSERT_TRUE(server.startWindowManager(dir.path)) << server.error;
    }

    WindowArea areaOf(const ViewerWindow& window)
    {
        WindowArea area;
        EXPECT_TRUE(windowArea(server.display, window.window, area));
        return area;
    }

    // Waits until the window shows page 1 enlarged by `scale` at (x, y) in
    // a window of `width` x `height`, then checks it pixel by pixel.
    void expectWindow(ViewerWindow& window, int scale, int x, int y, int width, int height)
    {
        const ScreenPicture frame = session->expected.page(1, 1, 0, 0);
        ScreenPicture shot;
        waitUntil(
            [&] {
                shot = window.screenshot();
                return shot.width == width && shot.height == height &&
                       comparePictures(shot.blocks(x, y, scale, 320, 240), frame).agrees();
            },
            kSettleSeconds);
        expectEnlarged(shot, frame, scale, x, y, width, height);
    }

    void quit(RunningReader& viewer, ViewerWindow& window)
    {
        ASSERT_TRUE(window.point());
        ASSERT_TRUE(window.press({"q"}));
        ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not quit";
        EXPECT_EQ(viewer.log().back(), "quit");
    }
};

// One press of a key or turn of the wheel and what it leads to, as in the
// 320 x 240 window's test.
struct Press {
    const char* key; // an X key name, or "wheel up" / "wheel down"
    int renders;
    Position position;
    const char* picker;
    int cursor;
};

} // namespace

TEST_F(DesktopWindowTest, ThreeTimesOnA1080pScreenWithTheDesktopsKeysAndTheWheel)
{
    const Press presses[] = {
        {"Return", 0, {1, 1, 0, 0}, "0001", 3}, // Return opens the picker
        {"Up", 0, {1, 1, 0, 0}, "0002", 3},
        {"Return", 1, {2, 1, 0, 0}, nullptr, 0}, // and goes to the page picked
        {"g", 0, {2, 1, 0, 0}, "0002", 3},
        {"Up", 0, {2, 1, 0, 0}, "0003", 3},
        {"Escape", 1, {2, 1, 0, 0}, nullptr, 0}, // Escape cancels it
        {"Escape", 0, {2, 1, 0, 0}, nullptr, 0}, // and does nothing in a page
        {"space", 1, {2, 1, 0, 120}, nullptr, 0},
        {"space", 1, {3, 1, 0, 0}, nullptr, 0},       // at the bottom: the next page
        {"shift+space", 1, {2, 1, 0, 120}, nullptr, 0}, // at the top: back, at its bottom
        {"wheel up", 1, {2, 1, 0, 0}, nullptr, 0},
        {"wheel down", 1, {2, 1, 0, 120}, nullptr, 0},
        {"KP_Enter", 0, {2, 1, 0, 120}, "0002", 3},
        {"KP_Enter", 1, {2, 1, 0, 120}, nullptr, 0},
    };

    RunningReader viewer(dir.path, session->document.path, "viewer-output.txt");
    ViewerWindow window(server, viewer);
    start(viewer, window, 3);
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(windowTitle(server.display, window.window), "book.djvu \xE2\x80\x94 djvu320");
    expectEnlarged(window.screenshot(), session->expected.page(1, 1, 0, 0), 3, 0, 0, 960, 720);

    int renders = 1;
    for (const Press& press : presses) {
        SCOPED_TRACE(std::string("after ") + press.key);
        const std::string key = press.key;
        ASSERT_TRUE(key == "wheel up"     ? window.turnWheel(4)
                    : key == "wheel down" ? window.turnWheel(5)
                                          : window.press({key}));
        renders += press.renders;
        session->expectShown(renders, press.renders > 0, press.position, press.picker, press.cursor);
        ASSERT_FALSE(HasFailure());
        ScreenPicture frame;
        if (press.picker != nullptr) {
            int digits[4];
            for (int i = 0; i < 4; ++i)
                digits[i] = press.picker[i] - '0';
            frame = session->expected.picker(digits, press.cursor);
        } else {
            frame = session->expected.page(press.position.page, press.position.subsample, press.position.x,
                                           press.position.y);
        }
        expectEnlarged(window.screenshot(), frame, 3, 0, 0, 960, 720);
        ASSERT_FALSE(HasFailure());
    }

    ASSERT_TRUE(window.press({"q"}));
    ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not quit";
    EXPECT_EQ(viewer.process.exitStatus, 0);
    ASSERT_FALSE(viewer.log().empty());
    EXPECT_EQ(viewer.log().back(), "quit");
    EXPECT_EQ(viewer.output(), "");
}

// F1 and `?` show the splash's key table, enlarged as the page is, until the
// next key, which does nothing else; Ctrl and the wheel zoom; digits typed in
// the picker set its digits.
TEST_F(ManagedWindowTest, TheHelpCtrlAndTheWheelAndDigitsTypedInThePicker)
{
    RunningReader viewer(dir.path, session->document.path, "viewer-output.txt");
    ViewerWindow window(server, viewer);
    start(viewer, window, 3);
    ASSERT_FALSE(HasFailure());
    const ScreenPicture splash = readBmp(stageDir() + "/splash.bmp");
    ScreenPicture shot;

    for (const char* key : {"F1", "question"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(window.press({key}));
        waitUntil(
            [&] {
                shot = window.screenshot();
                return comparePictures(shot.blocks(0, 0, 3, 320, 240), splash).agrees();
            },
            kSettleSeconds);
        expectEnlarged(shot, splash, 3, 0, 0, 960, 720);
        // The next key, here Down, only puts the help away.
        ASSERT_TRUE(window.press({"Down"}));
        waitUntil(
            [&] {
                shot = window.screenshot();
                return comparePictures(shot.blocks(0, 0, 3, 320, 240), session->expected.page(1, 1, 0, 0))
                    .agrees();
            },
            kSettleSeconds);
        expectEnlarged(shot, session->expected.page(1, 1, 0, 0), 3, 0, 0, 960, 720);
        session->expectShown(1, false, {1, 1, 0, 0}, nullptr, 0);
        ASSERT_FALSE(HasFailure());
    }

    // Ctrl and the wheel down: zoom out, as Volume down; up: back in.
    int renders = 1;
    struct Step {
        const char* what;
        bool typed; // keys typed, else the wheel turned with Ctrl
        std::vector<std::string> keys;
        int button;
        int renders;
        Position position;
        const char* picker;
        int cursor;
    };
    const Step steps[] = {
        {"ctrl+wheel down", false, {}, 5, 1, {1, 2, 0, 0}, nullptr, 0},
        {"ctrl+wheel up", false, {}, 4, 1, {1, 1, 0, 0}, nullptr, 0},
        {"b, Home", true, {"b", "Home"}, 0, 0, {1, 1, 0, 0}, "0001", 0},
        {"0 0 0 3", true, {"0", "0", "0", "3"}, 0, 0, {1, 1, 0, 0}, "0003", 3},
        {"Home 0 0 0 2", true, {"Home", "0", "0", "0", "2"}, 0, 0, {1, 1, 0, 0}, "0002", 3},
        {"End 9", true, {"End", "9"}, 0, 0, {1, 1, 0, 0}, "0003", 3}, // three pages
        {"Return", true, {"Return"}, 1, 1, {3, 1, 0, 0}, nullptr, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.typed ? window.press(step.keys) : window.turnWheelWith("ctrl", step.button));
        renders += step.renders;
        session->expectShown(renders, step.renders > 0, step.position, step.picker, step.cursor);
        ASSERT_FALSE(HasFailure());
    }

    ASSERT_TRUE(window.press({"q"}));
    ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not quit";
    EXPECT_EQ(viewer.process.exitStatus, 0);
    EXPECT_EQ(viewer.log().back(), "quit");
}

TEST_F(DesktopWindowTest, FullScreenAndAResizedWindowKeepWholeMultiplesOnBlack)
{
    RunningReader viewer(dir.path, session->document.path, "viewer-output.txt");
    ViewerWindow window(server, viewer);
    start(viewer, window, 3);
    ASSERT_FALSE(HasFailure());
    const ScreenPicture frame = session->expected.page(1, 1, 0, 0);

    // Full screen: 4 times, 1280 x 960 in the middle of 1920 x 1080.
    ASSERT_TRUE(window.press({"F11"}));
    expectFullScreen(window);
    ScreenPicture shot;

    // And back: the window at 3 times again.
    ASSERT_TRUE(window.press({"f"}));
    waitUntil(
        [&] {
            shot = window.screenshot();
            return shot.width == 960 && comparePictures(shot.blocks(0, 0, 3, 320, 240), frame).agrees();
        },
        kSettleSeconds);
    ASSERT_TRUE(window.point());
    expectEnlarged(window.screenshot(), frame, 3, 0, 0, 960, 720);

    // Resized: the largest multiple that fits, in the middle, on black.
    ASSERT_TRUE(window.resize(1000, 800));
    waitUntil(
        [&] {
            shot = window.screenshot();
            return shot.width == 1000 && shot.height == 800 &&
                   comparePictures(shot.blocks(20, 40, 3, 320, 240), frame).agrees();
        },
        kSettleSeconds);
    expectEnlarged(shot, frame, 3, 20, 40, 1000, 800);
    ASSERT_TRUE(window.resize(700, 500));
    waitUntil(
        [&] {
            shot = window.screenshot();
            return shot.width == 700 && comparePictures(shot.blocks(30, 10, 2, 320, 240), frame).agrees();
        },
        kSettleSeconds);
    expectEnlarged(window.screenshot(), frame, 2, 30, 10, 700, 500);

    // Nothing of this reached the log or the reading position.
    EXPECT_EQ(viewer.renderCount(), 1);
    EXPECT_EQ(viewer.savedPosition(), positionText(1, 1, 0, 0));
    ASSERT_TRUE(window.press({"q"}));
    ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not quit";
    EXPECT_EQ(viewer.log().back(), "quit");
}

TEST_F(DesktopWindowTest, AMultipleAskedForIsKeptOrTheLargestThatFitsWithALineOnStandardError)
{
    struct Case {
        const char* requested;
        int scale;
        const char* complaint; // on standard error; empty for none
    };
    // The first start makes the structure dump; every later one, whatever
    // its multiple, logs what the second logs.
    const Case cases[] = {
        {"", 3, ""},
        {"", 3, ""},
        {"2", 2, ""},
        {"7", 4, "djvu320: DJVU320_SCALE=7 does not fit the 1920 x 1080 screen; using 4\n"},
    };
    std::vector<std::string> laterLog;
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("DJVU320_SCALE=") + c.requested);
        RunningReader viewer(dir.path, session->document.path, "output.txt");
        ViewerWindow window(server, viewer, {{"DJVU320_SCALE", c.requested}});
        start(viewer, window, c.scale);
        ASSERT_FALSE(HasFailure());
        expectEnlarged(window.screenshot(), session->expected.page(1, 1, 0, 0), c.scale, 0, 0, 320 * c.scale,
                       240 * c.scale);
        ASSERT_TRUE(window.press({"q"}));
        ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not quit";
        EXPECT_EQ(viewer.output(), c.complaint);
        // The log is the one of any later start: the mode asked of SDL stays 320 x 240.
        const std::vector<std::string> log = viewer.log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "Selected mode 320 x 240");
        if (first)
            first = false;
        else if (laterLog.empty())
            laterLog = log;
        else
            EXPECT_EQ(log, laterLog);
    }
}

// A window moved and resized comes back so at the next start, and from full
// screen to the same place; full screen itself is kept too. One multiple is
// the least size it takes, its names are given in UTF-8 and Latin-1, and it
// carries the icon.
TEST_F(ManagedWindowTest, TheWindowComesBackWithItsMultipleItsPlaceAndFullScreen)
{
    std::string placeFile = dir / "window.txt";
    WindowArea moved;
    {
        RunningReader viewer(dir.path, session->document.path, "viewer-output.txt");
        ViewerWindow window(server, viewer);
        start(viewer, window, 3);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(windowTitle(server.display, window.window), "book.djvu \xE2\x80\x94 djvu320");
        EXPECT_EQ(windowLatin1Name(server.display, window.window), "book.djvu - djvu320");
        // The icon: 64 x 64, clear around the frame, the page's white inside it.
        const std::vector<unsigned long> icon = windowIcon(server.display, window.window);
        ASSERT_EQ(icon.size(), 2u + 64 * 64);
        EXPECT_EQ(icon[0], 64u);
        EXPECT_EQ(icon[1], 64u);
        EXPECT_EQ(icon[2], 0u);
        EXPECT_EQ(icon[2 + 14 * 64 + 8], 0xFFF5F5F5u);
        WindowArea area = areaOf(window);
        EXPECT_EQ(area.minimumWidth, 320);
        EXPECT_EQ(area.minimumHeight, 240);

        // Smaller than one multiple: the manager keeps the window at one.
        ASSERT_TRUE(window.resize(200, 150));
        expectWindow(window, 1, 0, 0, 320, 240);
        area = areaOf(window);
        EXPECT_EQ(area.minimumWidth, 320) << "the hints are set again with each size";

        ASSERT_TRUE(window.move(100, 150));
        ASSERT_TRUE(window.resize(640, 480));
        expectWindow(window, 2, 0, 0, 640, 480);
        waitUntilSteady([&] { return areaOf(window).x > 0; }, 2);
        moved = areaOf(window);
        EXPECT_NEAR(moved.x, 100, 20);
        EXPECT_NEAR(moved.y, 150, 60);
        quit(viewer, window);
        ASSERT_FALSE(HasFailure());
    }
    ASSERT_TRUE(fileExists(placeFile));
    EXPECT_EQ(readFile(placeFile).substr(0, 2), "2\n") << readFile(placeFile);

    auto expectSamePlace = [&](const ViewerWindow& window) {
        const WindowArea area = areaOf(window);
        EXPECT_EQ(area.x, moved.x);
        EXPECT_EQ(area.y, moved.y);
        EXPECT_EQ(area.width, 640);
        EXPECT_EQ(area.height, 480);
    };
    {
        // The same size and place; F11 twice comes back to them.
        RunningReader viewer(dir.path, session->document.path, "viewer-output.txt");
        ViewerWindow window(server, viewer);
        start(viewer, window, 2);
        ASSERT_FALSE(HasFailure());
        expectSamePlace(window);
        ASSERT_TRUE(window.press({"F11"}));
        expectFullScreen(window);
        ASSERT_TRUE(window.press({"F11"}));
        expectWindow(window, 2, 0, 0, 640, 480);
        expectSamePlace(window);
        // Full screen at the quit: full screen at the next start.
        ASSERT_TRUE(window.press({"f"}));
        expectFullScreen(window);
        ASSERT_TRUE(window.press({"q"}));
        ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not quit";
        ASSERT_FALSE(HasFailure());
    }
    {
        RunningReader viewer(dir.path, session->document.path, "viewer-output.txt");
        ViewerWindow window(server, viewer);
        ASSERT_TRUE(window.start()) << window.error;
        expectFullScreen(window);
        ASSERT_TRUE(window.press({"f"}));
        expectWindow(window, 2, 0, 0, 640, 480);
        expectSamePlace(window);
        quit(viewer, window);
    }
    EXPECT_EQ(readFile(placeFile).substr(0, 2), "2\n");
    EXPECT_EQ(readFile(placeFile).back(), '\n');
}
