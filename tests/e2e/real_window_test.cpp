// The staged viewer in a real X window (an Xvfb of the test's own), driven
// key by key through the host key map. After each press the reading-position
// file, the renderer's command line and the screen are checked; the screen
// against pictures made without the viewer: DjVuLibre's ddjvu for page
// windows, the digit sheet for the picker.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/e2e/reader_session.h"
#include "tests/e2e/viewer_window.h"
#include "tests/e2e/x_server.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kSettleSeconds = 30;

using Position = ReaderSession::Position;

// Pages of three sizes and both kinds: page 2 in colour, page 11 narrower and
// shorter than the screen from subsample 3 on, page 12 wide and low (at
// subsample 3 exactly as wide as the screen).
const std::vector<TestPage> kPages = {
    {720, 600, false}, {480, 360, true},  {840, 660, false}, {720, 600, false},
    {840, 660, false}, {720, 600, false}, {840, 660, false}, {720, 600, false},
    {840, 660, false}, {720, 600, false}, {840, 660, false}, {960, 420, false},
};

class RealWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { source = std::make_unique<ReaderSession::Source>(kPages); }
    static void TearDownTestSuite() { source.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server.start(dir.path)) << server.error;
        layOutStage(dir);
        ASSERT_TRUE(fileExists(dir / ".tools/ddjvu") && fileExists(dir / ".tools/djvudump"))
            << "the stage has no .tools/ddjvu or .tools/djvudump";
        session = std::make_unique<ReaderSession>(*source, dir);
    }

    static inline std::unique_ptr<ReaderSession::Source> source;

    ScratchDir dir;
    XServer server;
    std::unique_ptr<ReaderSession> session;
};

// One press and what it leads to. A row with `picker` set shows the picker
// (its digits, thousands first, and the cursor); the others show the page at
// `position`, which is always the reading position saved.
struct Press {
    const char* key;
    int renders; // renderer runs the press starts
    Position position;
    const char* picker;
    int cursor;
    double holdSeconds = 0; // how long the key stays down; 0 for a plain press
};

// Three times the usual delay before a held key repeats.
constexpr double kHeld = 2;

} // namespace

TEST_F(RealWindowTest, EveryPressSavesThePositionAndShowsTheRightPicture)
{
    const Press presses[] = {
        {"Down", 1, {1, 1, 0, 230}, nullptr, 0},
        {"Right", 1, {1, 1, 310, 230}, nullptr, 0},
        {"r", 1, {1, 1, 310, 360}, nullptr, 0},    // down to the bottom
        {"r", 1, {2, 1, 160, 0}, nullptr, 0},      // at the bottom: next page, at its top
        {"l", 1, {1, 1, 160, 360}, nullptr, 0},    // at the top: previous page, at its bottom
        {"KP_7", 1, {1, 1, 160, 130}, nullptr, 0}, // a diagonal: up, never sideways
        {"KP_3", 1, {1, 1, 160, 360}, nullptr, 0}, // down
        {"x", 0, {1, 1, 160, 360}, nullptr, 0},    // no picker to leave
        {"a", 0, {1, 1, 160, 360}, nullptr, 0},    // A does nothing
        {"minus", 1, {1, 2, 40, 60}, nullptr, 0},  // offsets kept, clamped to 360 x 300
        {"plus", 1, {1, 1, 40, 60}, nullptr, 0},
        {"plus", 1, {1, 1, 40, 60}, nullptr, 0}, // at the limit: rendered again all the same
        {"y", 0, {1, 1, 40, 60}, nullptr, 0},    // fine scrolling
        {"Down", 1, {1, 1, 40, 70}, nullptr, 0},
        {"Down", 1, {1, 1, 40, 80}, nullptr, 0, kHeld}, // held down: one step, not a run
        {"b", 0, {1, 1, 40, 80}, "0001", 3},
        {"r", 0, {1, 1, 40, 80}, "0001", 3},    // no page turns in the picker
        {"plus", 0, {1, 1, 40, 80}, "0001", 3}, // nor zooms
        {"Left", 0, {1, 1, 40, 80}, "0001", 2},
        {"Up", 0, {1, 1, 40, 80}, "0011", 2},
        {"Up", 0, {1, 1, 40, 80}, "0011", 2}, // 21 is beyond the last page: undone
        {"Right", 0, {1, 1, 40, 80}, "0011", 3},
        {"Up", 0, {1, 1, 40, 80}, "0012", 3},
        {"Up", 0, {1, 1, 40, 80}, "0012", 3}, // 13: undone
        {"Down", 0, {1, 1, 40, 80}, "0011", 3},
        {"Left", 0, {1, 1, 40, 80}, "0011", 2},
        {"Left", 0, {1, 1, 40, 80}, "0011", 1},
        {"Left", 0, {1, 1, 40, 80}, "0011", 0},
        {"Left", 0, {1, 1, 40, 80}, "0011", 0}, // the cursor stops at the thousands
        {"b", 1, {11, 1, 40, 80}, nullptr, 0},  // to the page picked, offsets kept
        {"b", 0, {11, 1, 40, 80}, "0011", 0},   // the cursor stayed where it was
        {"x", 1, {11, 1, 40, 80}, nullptr, 0},  // back to the page shown before
        {"minus", 1, {11, 2, 40, 80}, nullptr, 0},
        {"minus", 1, {11, 3, 0, 0}, nullptr, 0}, // 280 x 220: centred both ways
        {"r", 1, {12, 3, 0, 0}, nullptr, 0},     // too low to scroll: next page; 320 x 140
        {"Right", 0, {12, 3, 0, 0}, nullptr, 0}, // no room to scroll: nothing rendered
        {"y", 0, {12, 3, 0, 0}, nullptr, 0},     // coarse scrolling again
        {"plus", 1, {12, 2, 0, 0}, nullptr, 0},  // 480 x 210: wider, but low
        {"Right", 1, {12, 2, 160, 0}, nullptr, 0},
    };

    // Holding a key proves something only where held keys repeat.
    ASSERT_TRUE(keysRepeat(server.display));
    RunningReader viewer(dir.path, session->document.path, "viewer-output.txt");
    ViewerWindow window(server, viewer);
    ASSERT_TRUE(window.start()) << window.error;
    session->watch(
        viewer, [&] { return window.screenshot(); }, kSettleSeconds, "viewer");

    // A first start: page 1 from its top-left corner.
    int renders = 1;
    session->expectShown(renders, false, {1, 1, 0, 0}, nullptr, 0);
    ASSERT_FALSE(HasFailure());

    for (const Press& press : presses) {
        SCOPED_TRACE(std::string("after ") + press.key + " to page " +
                     std::to_string(press.position.page) + (press.picker ? " (picker)" : ""));
        ASSERT_TRUE(press.holdSeconds > 0 ? window.hold(press.key, press.holdSeconds)
                                          : window.press({press.key}));
        renders += press.renders;
        session->expectShown(renders, press.renders > 0, press.position, press.picker,
                             press.cursor);
        ASSERT_FALSE(HasFailure());
    }

    // Start quits: "quit" is the last line, the position stays as it was.
    ASSERT_TRUE(window.press({"q"}));
    ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not quit";
    EXPECT_TRUE(viewer.process.exited);
    EXPECT_EQ(viewer.process.exitStatus, 0);
    ASSERT_FALSE(viewer.log().empty());
    EXPECT_EQ(viewer.log().back(), "quit");
    EXPECT_EQ(viewer.renderCount(), renders);
    EXPECT_EQ(viewer.savedPosition(), positionText(12, 2, 160, 0));
}

TEST_F(RealWindowTest, ALaterStartResumesInRangeAndClosingTheWindowLeavesWithoutALine)
{
    // Saved by hand, out of range: page beyond the last, x beyond the page, y below 0.
    writeFile(session->document.path + ".save", "40\n2\n999\n-5\n");
    RunningReader viewer(dir.path, session->document.path, "viewer-output.txt");
    ViewerWindow window(server, viewer);
    ASSERT_TRUE(window.start()) << window.error;
    session->watch(
        viewer, [&] { return window.screenshot(); }, kSettleSeconds, "viewer");
    session->expectShown(1, false, {12, 2, 160, 0}, nullptr, 0);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(viewer.log().at(2),
              "document=" + session->document.path + ", pageCount=12, savedPageNo=40");

    ASSERT_TRUE(window.close()) << "the X server could not be reached";
    ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not leave";
    EXPECT_TRUE(viewer.process.exited);
    EXPECT_EQ(viewer.process.exitStatus, 0);
    std::vector<std::string> log = viewer.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Piping: " + session->expected.command(12, 2, 160, 0));
    EXPECT_EQ(viewer.savedPosition(), positionText(12, 2, 160, 0));
}
