// The device test build of the reader, run as on the GP2X: its display is
// the board's framebuffer file, its buttons bits of the board's register
// file, its tools the device's own (under the emulator in a cross build).
// Every press is checked by the reading position saved, the renderer's
// command line logged and the framebuffer's pixels, against pictures made
// without the reader: DjVuLibre's ddjvu for page windows, the digit sheet
// for the picker.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "tests/e2e/reader_session.h"
#include "shelf/shelf_picture.h"
#include "tests/gp2x/device_board.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kSettleSeconds = 60;

enum Button {
    kUp = 0, kUpLeft = 1, kLeft = 2, kDownLeft = 3, kDown = 4, kDownRight = 5, kRight = 6,
    kUpRight = 7, kStart = 8, kSelect = 9, kL = 10, kR = 11, kA = 12, kB = 13, kX = 14, kY = 15,
    kVolumeUp = 16, kVolumeDown = 17,
};

using Position = ReaderSession::Position;

// A framebuffer in that mode whose driver refuses to set another.
DeviceBoard::Framebuffer unsettable(int width, int height, int bitsPerPixel)
{
    DeviceBoard::Framebuffer f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = bitsPerPixel;
    f.refusesMode = true;
    return f;
}

// Pages of both kinds and three shapes: page 2 in colour and smaller, page 4
// wide and low (shorter than the screen from subsample 2 on).
const std::vector<TestPage> kPages = {
    {720, 600, false}, {480, 360, true}, {840, 660, false}, {960, 420, false}};

class DeviceSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { source = std::make_unique<ReaderSession::Source>(kPages); }
    static void TearDownTestSuite() { source.reset(); }

    void SetUp() override
    {
        layOutStageFrom(DEVICE_TEST_STAGE, dir);
        std::filesystem::create_directories(dir / "devices");
        board = std::make_unique<DeviceBoard>(dir / "devices");
        session = std::make_unique<ReaderSession>(*source, dir);
        reader =
            std::make_unique<RunningReader>(dir.path, session->document.path, "reader-output.txt");
        session->watch(
            *reader, [this] { return board->screen(); }, kSettleSeconds, "reader");
    }

    // Starts the device test build with its devices in the folder `devices`
    // ("" for none), leaving to the stand-in menu.
    static bool startOnDevices(RunningReader& reader, const std::string& devices)
    {
        return reader.start(std::string(DEVICE_TEST_STAGE) + "/djvu320",
                            {{"DJVU320_DEVICE_DIR", devices},
                             {"DJVU320_MENU_RECORD", reader.directory + "/menu-record.txt"}});
    }

    // The stand-in menu was started as the reader leaves: from the menu's
    // folder, by its full path, with no argument.
    void expectLeftToMenu()
    {
        ASSERT_TRUE(reader->process.waitForExit(kSettleSeconds)) << "the reader did not leave";
        EXPECT_TRUE(reader->process.exited);
        EXPECT_EQ(reader->process.exitStatus, 0);
        EXPECT_EQ(readFile(reader->directory + "/menu-record.txt"), standInMenuRecord());
    }

    static inline std::unique_ptr<ReaderSession::Source> source;

    ScratchDir dir;
    std::unique_ptr<DeviceBoard> board;
    std::unique_ptr<ReaderSession> session;
    std::unique_ptr<RunningReader> reader;
};

// One press and what it leads to. A row with `picker` set shows the picker
// (its digits, thousands first, and the cursor); the others show the page at
// `position`, which is always the reading position saved.
struct Press {
    Button button;
    int renders; // renderer runs the press starts
    Position position;
    const char* picker;
    int cursor;
    double holdSeconds = DeviceBoard::kPressSeconds;
};

} // namespace

TEST_F(DeviceSessionTest, EveryButtonSavesThePositionAndShowsTheRightPicture)
{
    const Press presses[] = {
        {kDown, 1, {1, 1, 0, 230}, nullptr, 0},
        {kRight, 1, {1, 1, 310, 230}, nullptr, 0},
        {kR, 1, {1, 1, 310, 360}, nullptr, 0},       // down to the bottom
        {kR, 1, {2, 1, 160, 0}, nullptr, 0},         // at the bottom: next page, at its top
        {kL, 1, {1, 1, 160, 360}, nullptr, 0},       // at the top: previous page, at its bottom
        {kUpLeft, 1, {1, 1, 160, 130}, nullptr, 0},  // a diagonal: up, never sideways
        {kDownRight, 1, {1, 1, 160, 360}, nullptr, 0},
        {kUpRight, 1, {1, 1, 160, 130}, nullptr, 0},
        {kDownLeft, 1, {1, 1, 160, 360}, nullptr, 0},
        {kLeft, 1, {1, 1, 0, 360}, nullptr, 0},
        {kUp, 1, {1, 1, 0, 130}, nullptr, 0},
        {kX, 0, {1, 1, 0, 130}, nullptr, 0},         // no picker to leave
        {kA, 0, {1, 1, 0, 130}, nullptr, 0},         // A and Select do nothing
        {kSelect, 0, {1, 1, 0, 130}, nullptr, 0},
        {kVolumeDown, 1, {1, 2, 0, 60}, nullptr, 0}, // offsets kept, clamped to 360 x 300
        {kVolumeUp, 1, {1, 1, 0, 60}, nullptr, 0},
        {kY, 0, {1, 1, 0, 60}, nullptr, 0},          // fine scrolling
        {kDown, 1, {1, 1, 0, 70}, nullptr, 0},
        {kDown, 1, {1, 1, 0, 80}, nullptr, 0, 1.5},  // held down: one step, not a run
        {kB, 0, {1, 1, 0, 80}, "0001", 3},
        {kR, 0, {1, 1, 0, 80}, "0001", 3},           // no page turns in the picker
        {kVolumeUp, 0, {1, 1, 0, 80}, "0001", 3},    // nor zooms
        {kUp, 0, {1, 1, 0, 80}, "0002", 3},
        {kLeft, 0, {1, 1, 0, 80}, "0002", 2},
        {kUp, 0, {1, 1, 0, 80}, "0002", 2},          // 12 is beyond the last page: undone
        {kRight, 0, {1, 1, 0, 80}, "0002", 3},
        {kUp, 0, {1, 1, 0, 80}, "0003", 3},
        {kUp, 0, {1, 1, 0, 80}, "0004", 3},
        {kUp, 0, {1, 1, 0, 80}, "0004", 3},          // 5: undone
        {kB, 1, {4, 1, 0, 80}, nullptr, 0},          // to the page picked, offsets kept
        {kB, 0, {4, 1, 0, 80}, "0004", 3},
        {kX, 1, {4, 1, 0, 80}, nullptr, 0},          // back to the page shown before
        {kVolumeDown, 1, {4, 2, 0, 0}, nullptr, 0},  // 480 x 210: lower than the screen
        {kRight, 1, {4, 2, 10, 0}, nullptr, 0},      // fine: ten pixels
    };

    // A button already held when the reader starts is no press.
    board->hold(kB);
    ASSERT_TRUE(startOnDevices(*reader, dir / "devices"));
    int renders = 1;
    session->settle(renders, {1, 1, 0, 0}, session->expected.page(1, 1, 0, 0));
    ASSERT_FALSE(HasFailure());
    board->release(kB);
    EXPECT_EQ(reader->log().at(0), "Selected mode 320 x 240");

    // Waiting for a button sleeps rather than spins: well under half of one
    // processor's time over two seconds.
    const double before = processorSeconds(reader->process.pid);
    usleep(2000000);
    EXPECT_LT(processorSeconds(reader->process.pid) - before, 1.0);

    for (const Press& press : presses) {
        SCOPED_TRACE("after button " + std::to_string(press.button) + " to page " +
                     std::to_string(press.position.page) + (press.picker ? " (picker)" : ""));
        board->press(press.button, press.holdSeconds);
        renders += press.renders;
        session->expectShown(renders, press.renders > 0, press.position, press.picker,
                             press.cursor);
        ASSERT_FALSE(HasFailure());
    }

    // Start quits: "quit" is the last line, the position stays as it was.
    board->press(kStart);
    expectLeftToMenu();
    ASSERT_FALSE(reader->log().empty());
    EXPECT_EQ(reader->log().back(), "quit");
    EXPECT_EQ(reader->renderCount(), renders);
    EXPECT_EQ(reader->savedPosition(), positionText(4, 2, 10, 0));
}

TEST_F(DeviceSessionTest, ALaterStartResumesAndAQuitSignalLeavesToTheMenu)
{
    writeFile(session->document.path + ".save", "3\n2\n999\n-5\n");
    ASSERT_TRUE(startOnDevices(*reader, dir / "devices"));
    // Page 3 at subsample 2 is 420 x 330: x clamped to 100, y to 0.
    session->settle(1, {3, 2, 100, 0}, session->expected.page(3, 2, 100, 0));
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(reader->log().at(2),
              "document=" + session->document.path + ", pageCount=4, savedPageNo=3");

    reader->process.signal(SIGTERM);
    expectLeftToMenu();
    EXPECT_EQ(reader->log().back(), "Piping: " + session->expected.command(3, 2, 100, 0));
    EXPECT_EQ(reader->savedPosition(), positionText(3, 2, 100, 0));
}

// A sync flag that stays still, high or low, holds no picture back: each is
// drawn after a few frames' wait.
TEST_F(DeviceSessionTest, ASyncFlagThatStaysStillHoldsNoPictureBack)
{
    board->holdSyncFlag(true);
    ASSERT_TRUE(startOnDevices(*reader, dir / "devices"));
    session->settle(1, {1, 1, 0, 0}, session->expected.page(1, 1, 0, 0));
    ASSERT_FALSE(HasFailure());

    board->holdSyncFlag(false);
    board->press(kDown);
    session->expectShown(2, true, {1, 1, 0, 230}, nullptr, 0);
    ASSERT_FALSE(HasFailure());
    board->press(kB);
    session->expectShown(2, false, {1, 1, 0, 230}, "0001", 3);
    ASSERT_FALSE(HasFailure());

    board->press(kStart);
    expectLeftToMenu();
    EXPECT_EQ(reader->log().back(), "quit");
}

// A tap shorter than a redraw, in the middle of one, is not lost: it is
// acted on after the redraw. The renderer here waits a second before it
// renders, so every redraw is long.
TEST_F(DeviceSessionTest, ATapInTheMiddleOfALongRedrawIsActedOnAfterIt)
{
    std::filesystem::rename(dir / ".tools/ddjvu", dir / ".tools/ddjvu.real");
    writeTool(dir, "ddjvu",
              "#!/bin/sh\necho >>slow-renders.txt\nsleep 1\nexec \"$(dirname \"$0\")/ddjvu.real\" \"$@\"\n");
    ASSERT_TRUE(startOnDevices(*reader, dir / "devices"));
    session->settle(1, {1, 1, 0, 0}, session->expected.page(1, 1, 0, 0));
    ASSERT_FALSE(HasFailure());

    board->press(kDown);
    ASSERT_TRUE(waitUntil([this] { return splitLines(readFile(dir / "slow-renders.txt")).size() == 2; },
                          kSettleSeconds));
    usleep(300000);
    EXPECT_FALSE(reader->idle()) << "the redraw was over before the tap";
    board->press(kDown, 0.02);
    // The first step to 230, the tap's to the bottom of the 600 rows.
    session->settle(3, {1, 1, 0, 360}, session->expected.page(1, 1, 0, 360));
    ASSERT_FALSE(HasFailure());

    board->press(kStart);
    expectLeftToMenu();
    EXPECT_EQ(reader->renderCount(), 3);
}

// The framebuffer as the menu may leave it: panned, with rows longer than
// the screen, in another mode. The reader pans it back (or sets the mode
// anew when the pan is refused), sets its own mode, draws rows as long as
// the framebuffer's, and the display shows the right pictures.
TEST_F(DeviceSessionTest, TheFramebufferIsTakenAsTheKernelReportsIt)
{
    struct Case {
        const char* what;
        DeviceBoard::Framebuffer framebuffer;
    };
    auto framebuffer = [](int virtualWidth, int virtualHeight, int yoffset, int lineLength) {
        DeviceBoard::Framebuffer f;
        f.virtualWidth = virtualWidth;
        f.virtualHeight = virtualHeight;
        f.yoffset = yoffset;
        f.lineLength = lineLength;
        return f;
    };
    DeviceBoard::Framebuffer panRefused = framebuffer(320, 480, 240, 0);
    panRefused.refusesPan = true;
    DeviceBoard::Framebuffer larger = framebuffer(640, 480, 0, 0);
    larger.width = 640;
    larger.height = 480;
    DeviceBoard::Framebuffer deeper;
    deeper.bitsPerPixel = 32;
    const Case cases[] = {
        {"panned to its second screen", framebuffer(320, 480, 240, 0)},
        {"panned, the pan refused", panRefused},
        {"a longer line: a wider memory", framebuffer(512, 240, 0, 0)},
        {"a longer line than its width", framebuffer(320, 240, 0, 1000)},
        {"a larger mode", larger},
        {"another depth", deeper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        layOutStageFrom(DEVICE_TEST_STAGE, scratch);
        std::filesystem::create_directories(scratch / "devices");
        DeviceBoard devices(scratch / "devices");
        devices.setFramebuffer(c.framebuffer);
        ReaderSession run(*source, scratch);
        reader = std::make_unique<RunningReader>(scratch.path, run.document.path, "reader-output.txt");
        run.watch(
            *reader, [&devices] { return devices.screen(); }, kSettleSeconds, "reader");
        ASSERT_TRUE(startOnDevices(*reader, scratch / "devices"));
        run.settle(1, {1, 1, 0, 0}, run.expected.page(1, 1, 0, 0));
        ASSERT_FALSE(HasFailure());
        devices.press(kDown);
        run.expectShown(2, true, {1, 1, 0, 230}, nullptr, 0);
        ASSERT_FALSE(HasFailure());
        devices.press(kStart);
        expectLeftToMenu();
        EXPECT_EQ(reader->log().back(), "quit");
    }
}

// Each missing or unfit device is an SDL failure: its line in the log, then
// the menu. The log's first lines tell how far the start got.
TEST_F(DeviceSessionTest, AMissingOrUnfitDeviceIsAnSdlFailureThatLeavesToTheMenu)
{
    struct Case {
        const char* what;
        std::function<void(DeviceBoard&)> breakBoard;
        std::vector<std::string> logStart; // each line's beginning
    };
    const std::string initFailed = "Could not initialize SDL: ";
    const std::string modeFailed = "Could not set 320 x 240 x 16 video mode: ";
    const Case cases[] = {
        {"no framebuffer", [](DeviceBoard& b) { b.removeFramebuffer(); },
         {initFailed + "Unable to open the framebuffer "}},
        {"no register memory", [](DeviceBoard& b) { b.removeRegisterMemory(); },
         {initFailed + "Unable to open the register memory "}},
        {"a larger display that cannot be set",
         [](DeviceBoard& b) { b.setFramebuffer(unsettable(640, 480, 16)); },
         {"Selected mode 320 x 240",
          modeFailed + "The framebuffer shows 640 x 480 at 16 bits per pixel, not 320 x 240 at 16"}},
        {"a display of another depth that cannot be set",
         [](DeviceBoard& b) { b.setFramebuffer(unsettable(320, 240, 32)); },
         {"Selected mode 320 x 240",
          modeFailed + "The framebuffer shows 320 x 240 at 32 bits per pixel, not 320 x 240 at 16"}},
        {"a panned display that can neither pan nor be set",
         [](DeviceBoard& b) {
             DeviceBoard::Framebuffer panned = unsettable(320, 240, 16);
             panned.virtualHeight = 480;
             panned.yoffset = 240;
             panned.refusesPan = true;
             b.setFramebuffer(panned);
         },
         {"Selected mode 320 x 240",
          modeFailed + "The framebuffer shows its memory from 0, 240 and cannot be brought back to 0, 0"}},
        // Without a device folder the test build has no devices at all: it
        // never falls back on the PC's own.
        {"no device folder", nullptr,
         {initFailed + "Unable to open the framebuffer /nonexistent-device-folder/fb0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        layOutStageFrom(DEVICE_TEST_STAGE, scratch);
        std::filesystem::create_directories(scratch / "devices");
        DeviceBoard broken(scratch / "devices");
        if (c.breakBoard)
            c.breakBoard(broken);
        std::filesystem::copy_file(source->document.path, scratch / "book.djvu");
        reader = std::make_unique<RunningReader>(scratch.path, scratch / "book.djvu",
                                                 "reader-output.txt");
        ASSERT_TRUE(startOnDevices(*reader, c.breakBoard ? scratch / "devices" : ""));
        expectLeftToMenu();
        std::vector<std::string> log = reader->log();
        ASSERT_EQ(log.size(), c.logStart.size()) << readFile(scratch / "log.txt");
        for (size_t i = 0; i < log.size(); ++i)
            EXPECT_EQ(log[i].substr(0, c.logStart[i].size()), c.logStart[i]);
        EXPECT_EQ(reader->renderCount(), 0);
        EXPECT_FALSE(fileExists(scratch / "book.djvu.save"));
    }
}

namespace {

// A launch from the menu, as the GP2X has it: the launcher, the reader and
// the library laid out in the scratch folder (the library the device test
// build, or a stand-in that chooses documents/book.djvu at once), the menu
// a stand-in that stays until it is told to start the launcher again. Every process of the launch carries the
// launch's own DJVU320_MENU_RECORD in its environment, so those left
// running can be counted whoever their parent is.
struct MenuLaunch {
    ScratchDir& scratch;
    std::unique_ptr<DeviceBoard> devices;
    ChildProcess launcher;

    MenuLaunch(ScratchDir& folder, const std::string& document, bool realLibrary = false) : scratch(folder)
    {
        namespace fs = std::filesystem;
        layOutStageFrom(DEVICE_TEST_STAGE, scratch);
        for (const char* program : {"djvu320", "djvu320.gpe"})
            fs::copy_file(std::string(DEVICE_TEST_STAGE) + "/" + program, scratch / program);
        if (realLibrary)
            fs::copy_file(std::string(DEVICE_TEST_STAGE) + "/shelf", scratch / "shelf");
        else
            writeFile(scratch / "shelf", "#!/bin/sh\necho \"$PWD/documents/book.djvu\"\n", 0755);
        fs::create_directories(scratch / "documents");
        fs::copy_file(document, scratch / "documents/book.djvu");
        fs::create_directories(scratch / "devices");
        devices = std::make_unique<DeviceBoard>(scratch / "devices");
    }

    std::string token() const { return "DJVU320_MENU_RECORD=" + scratch / "menu-record.txt"; }

    bool start()
    {
        return launcher.start({scratch / "djvu320.gpe"}, "/",
                              {{"DJVU320_DEVICE_DIR", scratch / "devices"},
                               {"DJVU320_MENU_RECORD", scratch / "menu-record.txt"},
                               {"DJVU320_MENU_AGAIN", scratch / "djvu320.gpe"}},
                              scratch / "launcher-output.txt");
    }

    // The reader's process (under the emulator, the emulator's), or -1.
    pid_t reader() const
    {
        const std::string program = scratch / "djvu320";
        const std::string document = scratch / "documents/book.djvu";
        for (pid_t pid : processesWithEnvironment(token())) {
            std::string line = readProcessFile("/proc/" + std::to_string(pid) + "/cmdline");
            if (line.find(program + std::string(1, '\0') + document) != std::string::npos ||
                line.find("/djvu320" + std::string(1, '\0') + document) != std::string::npos)
                return pid;
        }
        return -1;
    }

    // The library shows its one book highlighted: B then opens it.
    bool libraryShown() const
    {
        const Colour c = shelf_colours::kHighlight;
        return waitUntilSteady(
            [&] {
                return devices->screen().at(3, kShelfListTop + 1) == pixelFromRgb(c.red, c.green, c.blue) &&
                       !logHasLineStarting(scratch.path, "Selected mode");
            },
            kSettleSeconds);
    }

    // The reader shows its page and waits for a button.
    bool readerAtRest(pid_t& pid) const
    {
        return waitUntilSteady(
            [&] {
                pid = reader();
                return pid > 0 && logHasLineStarting(scratch.path, "Piping: ") && childrenOf(pid).empty();
            },
            kSettleSeconds);
    }

    // The stand-in menu's process once it has started, or -1.
    pid_t menu() const
    {
        const std::string program = std::string(MENU_STANDIN) + std::string(1, '\0');
        for (pid_t pid : processesWithEnvironment(token()))
            if (readProcessFile("/proc/" + std::to_string(pid) + "/cmdline") == program)
                return pid;
        return -1;
    }

    // The menu has started and nothing else of the launch runs (the count
    // of processes left, `left`, is 1), or what is left ten seconds after the
    // menu's start. The menu's process, or -1 when it has not started.
    pid_t menuAlone(size_t& left) const
    {
        pid_t started = -1;
        if (!waitUntil([&] { return fileExists(scratch / "menu-record.txt") && (started = menu()) > 0; },
                       kSettleSeconds))
            return -1;
        waitUntilSteady([&] { return processesWithEnvironment(token()).size() == 1; }, 10);
        left = processesWithEnvironment(token()).size();
        return started;
    }

    void endMenu() const
    {
        for (pid_t pid : processesWithEnvironment(token()))
            kill(pid, SIGTERM);
        waitUntil([&] { return processesWithEnvironment(token()).empty(); }, kSettleSeconds);
    }
};

} // namespace

// 30 times: the menu starts the launcher, B on the library opens the book,
// the reader shows its page and Start leaves to the menu. After each, the
// menu is the one process left of all the launches.
TEST_F(DeviceSessionTest, ThirtyLaunchesFromTheMenuLeaveOnlyTheMenu)
{
    ScratchDir scratch;
    MenuLaunch launch(scratch, source->document.path, true);
    ASSERT_TRUE(launch.start());
    std::vector<size_t> counts;
    for (int cycle = 1; cycle <= 30; ++cycle) {
        SCOPED_TRACE("launch " + std::to_string(cycle));
        ASSERT_TRUE(launch.libraryShown()) << readFile(scratch / "launcher-output.txt");
        launch.devices->press(kB);
        pid_t readerPid = -1;
        ASSERT_TRUE(launch.readerAtRest(readerPid)) << readFile(scratch / "launcher-output.txt");
        std::filesystem::remove(scratch / "menu-record.txt");
        launch.devices->press(kStart);
        size_t left = 0;
        pid_t menu = launch.menuAlone(left);
        counts.push_back(left);
        ASSERT_GT(menu, 0) << "no menu after launch " << cycle;
        EXPECT_EQ(readFile(scratch / "menu-record.txt"), standInMenuRecord());
        EXPECT_EQ(lastLine(splitLines(readFile(scratch / "log.txt"))), "quit");
        std::filesystem::remove(scratch / "log.txt");
        ASSERT_EQ(kill(menu, SIGUSR1), 0);
    }
    std::string seen;
    for (size_t count : counts)
        seen += " " + std::to_string(count);
    RecordProperty("processes_left", seen);
    EXPECT_EQ(counts, std::vector<size_t>(30, 1)) << "processes left after each launch:" << seen;
    launch.endMenu();
}

// Start on the library goes back to the menu, without the reader; so does a
// library that is killed. The menu is all that is left.
TEST_F(DeviceSessionTest, StartOnTheLibraryOrItsEndGoesBackToTheMenu)
{
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the library killed" : "Start");
        ScratchDir scratch;
        MenuLaunch launch(scratch, source->document.path, true);
        ASSERT_TRUE(launch.start());
        ASSERT_TRUE(launch.libraryShown()) << readFile(scratch / "launcher-output.txt");
        if (killed) {
            for (pid_t pid : processesWithEnvironment(launch.token()))
                if (readProcessFile("/proc/" + std::to_string(pid) + "/cmdline").find("/shelf") != std::string::npos)
                    kill(pid, SIGKILL);
        } else {
            launch.devices->press(kStart);
        }
        size_t left = 0;
        EXPECT_EQ(launch.menuAlone(left), launch.launcher.pid);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(readFile(scratch / "menu-record.txt"), standInMenuRecord());
        EXPECT_FALSE(fileExists(scratch / "log.txt")) << "the reader ran";
        launch.endMenu();
        EXPECT_TRUE(launch.launcher.waitForExit(kSettleSeconds));
    }
}

// Killed by a fatal signal (a crash, a bus error, an out-of-memory kill) at
// any point, the reader cannot leave to the menu by itself: the launcher
// then starts it, and it is all that is left.
TEST_F(DeviceSessionTest, TheLauncherStartsTheMenuAfterTheReaderIsKilledAtAnyPoint)
{
    enum Moment { kAtItsStart, kWhileItRenders, kAtRest };
    struct Case {
        const char* what;
        Moment moment;
        int signalNumber;
    };
    const Case cases[] = {
        {"killed as soon as it runs", kAtItsStart, SIGKILL},
        {"a crash as soon as it runs", kAtItsStart, SIGSEGV},
        {"killed while its renderer runs", kWhileItRenders, SIGKILL},
        {"a crash while its renderer runs", kWhileItRenders, SIGSEGV},
        {"a crash at rest", kAtRest, SIGSEGV},
        {"a bus error at rest", kAtRest, SIGBUS},
        {"killed at rest", kAtRest, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        MenuLaunch launch(scratch, source->document.path);
        if (c.moment == kWhileItRenders) {
            std::filesystem::rename(scratch / ".tools/ddjvu", scratch / ".tools/ddjvu.real");
            writeTool(scratch, "ddjvu",
                      "#!/bin/sh\necho >>slow-renders.txt\nsleep 2\nexec \"$(dirname \"$0\")/ddjvu.real\" \"$@\"\n");
        }
        ASSERT_TRUE(launch.start());
        pid_t readerPid = -1;
        if (c.moment == kAtItsStart) {
            ASSERT_TRUE(waitUntil([&] { return (readerPid = launch.reader()) > 0; }, kSettleSeconds));
        } else if (c.moment == kWhileItRenders) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    readerPid = launch.reader();
                    return readerPid > 0 && fileExists(scratch / "slow-renders.txt") &&
                           !childrenOf(readerPid).empty();
                },
                kSettleSeconds));
        } else {
            ASSERT_TRUE(launch.readerAtRest(readerPid)) << readFile(scratch / "launcher-output.txt");
        }
        ASSERT_EQ(kill(readerPid, c.signalNumber), 0);

        size_t left = 0;
        pid_t menu = launch.menuAlone(left);
        EXPECT_EQ(menu, launch.launcher.pid);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(readFile(scratch / "menu-record.txt"), standInMenuRecord());
        if (c.moment == kAtRest) {
            const std::vector<std::string> log = splitLines(readFile(scratch / "log.txt"));
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back().substr(0, 7), "Piping:") << "the reader did not leave by itself";
        }
        launch.endMenu();
        EXPECT_TRUE(launch.launcher.waitForExit(kSettleSeconds));
    }
}

// A press's position reaches the card in the order that loses at most that
// press to a power cut: the pending file made, written and flushed, then
// renamed over the position file and the rename flushed, before the window
// is asked of the renderer. The order is read from the emulator's trace of
// the reader's system calls.
TEST_F(DeviceSessionTest, APositionGoesToTheCardBytesFirstThenItsRename)
{
    ASSERT_TRUE(reader->start(std::string(DEVICE_TEST_STAGE) + "/djvu320",
                              {{"DJVU320_DEVICE_DIR", dir / "devices"},
                               {"DJVU320_MENU_RECORD", reader->directory + "/menu-record.txt"},
                               {"QEMU_STRACE", "1"}}));
    session->settle(1, {1, 1, 0, 0}, session->expected.page(1, 1, 0, 0));
    ASSERT_FALSE(HasFailure());
    board->press(kDown);
    session->expectShown(2, true, {1, 1, 0, 230}, nullptr, 0);
    ASSERT_FALSE(HasFailure());
    board->press(kStart);
    expectLeftToMenu();

    // "PID call(arguments) = result", the reader's and its children's.
    const std::string save = session->document.path + ".save", pending = save + ".new";
    const std::string folder = std::filesystem::path(save).parent_path().string();
    std::vector<std::string> writes;
    std::string pid, descriptor, folderDescriptor;
    for (const std::string& line : splitLines(reader->output())) {
        size_t blank = line.find(' ');
        size_t equals = line.rfind(" = ");
        if (blank == std::string::npos || equals == std::string::npos)
            continue;
        std::string call = line.substr(blank + 1, equals - blank - 1);
        std::string result = line.substr(equals + 3);
        // The start's look for a pending position opens it only for reading.
        if (call.rfind("open(\"" + pending + "\",", 0) == 0 && call.find("O_CREAT") != std::string::npos) {
            pid = line.substr(0, blank);
            descriptor = result;
            writes.push_back("create");
        } else if (pid.empty() || line.substr(0, blank) != pid) {
            continue;
        } else if (call.rfind("write(" + descriptor + ",", 0) == 0) {
            writes.push_back("write");
        } else if (call == "fsync(" + descriptor + ")") {
            writes.push_back("flush " + result);
        } else if (call == "close(" + descriptor + ")") {
            writes.push_back("close");
            descriptor.clear();
        } else if (call == "rename(\"" + pending + "\",\"" + save + "\")") {
            writes.push_back("rename " + result);
        } else if (call.rfind("open(\"" + folder + "\",", 0) == 0) {
            folderDescriptor = result;
            writes.push_back("open the folder");
        } else if (!folderDescriptor.empty() && call == "fsync(" + folderDescriptor + ")") {
            writes.push_back("flush the folder " + result);
        } else if (!folderDescriptor.empty() && call == "close(" + folderDescriptor + ")") {
            writes.push_back("close the folder");
            folderDescriptor.clear();
        } else if (call.rfind("vfork(", 0) == 0 || call.rfind("fork(", 0) == 0 || call.rfind("clone(", 0) == 0) {
            writes.push_back("render");
        }
    }
    const std::vector<std::string> one = {"create", "write", "flush 0", "close", "rename 0",
                                          "open the folder", "flush the folder 0", "close the folder", "render"};
    // The first show's position, then the press's: each whole, before its render.
    std::vector<std::vector<std::string>> rounds;
    for (const std::string& write : writes) {
        if (write == "create")
            rounds.emplace_back();
        if (!rounds.empty() && rounds.back().size() < one.size())
            rounds.back().push_back(write);
    }
    std::string seen;
    for (const std::vector<std::string>& round : rounds) {
        for (const std::string& write : round)
            seen += write + ", ";
        seen += "| ";
    }
    ASSERT_EQ(rounds.size(), 2u) << seen;
    for (const std::vector<std::string>& round : rounds)
        EXPECT_EQ(round, one);
    EXPECT_EQ(reader->savedPosition(), positionText(1, 1, 0, 230));
}
