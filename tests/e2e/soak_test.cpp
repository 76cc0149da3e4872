// A long run of presses in a real X window: 2,000 keys, a seeded mix of
// scrolls, page turns, zooms and picker edits, sent in bursts. Between
// bursts the viewer must have done exactly what the reader's rules say (the
// reading position and the number of renders), hold no more memory or
// descriptors than after warming up, and leave no renderer process behind.
// The renderer's resident decoder, in a folder of the test's own, must
// serve every render as one process whose memory and descriptors stay flat
// too, and end with the viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "tests/e2e/expected_screen.h"
#include "tests/e2e/reader_model.h"
#include "tests/e2e/test_document.h"
#include "tests/e2e/viewer_window.h"
#include "tests/e2e/x_server.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"
#include "tools/kept_rows.h"

namespace {

constexpr int kPresses = 2000;
// Short enough that a burst never overflows SDL's event queue (a press and
// a release each, two more for a shifted key).
constexpr int kBurst = 20;
constexpr int kWarmUpBursts = 10;
constexpr double kSettleSeconds = 60;
// What memory may still grow by after warming up without counting as a leak:
// the allocator settles in steps as new window sizes come up (a few hundred
// KiB under AddressSanitizer), while a lost window buffer costs 225 KiB a render.
constexpr long kMemorySlackKiB = 1024;
// The decoder also fills, up to their bound, the rows and windows it keeps
// as the reader reaches new windows.
constexpr long kDecoderKeepsKiB =
    (KeptRows::kMaxColumns * KeptRows::kColumnBytes + KeptRows::kMaxWindows * KeptRows::kWindowBytes) / 1024;

const std::vector<TestPage> kPages = {
    {720, 600, false}, {480, 360, true},  {840, 660, false},
    {960, 420, false}, {720, 600, false}, {600, 900, false},
};

struct Weighted {
    const char* key;
    int weight;
};

// Reading mostly scrolls down and turns pages forward, with zooms and now
// and then a jump through the picker.
const Weighted kPageKeys[] = {
    {"Down", 14}, {"Up", 8},    {"Right", 6}, {"Left", 5}, {"r", 12}, {"l", 8},
    {"plus", 7},  {"minus", 5}, {"y", 3},     {"b", 6},    {"x", 1},
};
const Weighted kPickerKeys[] = {
    {"Up", 30}, {"Down", 22}, {"Left", 12}, {"Right", 12}, {"b", 8},
    {"x", 6},   {"y", 2},     {"r", 1},     {"plus", 1},
};

template <size_t N> const char* pick(const Weighted (&table)[N], std::mt19937& random)
{
    int total = 0;
    for (const Weighted& row : table)
        total += row.weight;
    int roll = std::uniform_int_distribution<int>(0, total - 1)(random);
    for (const Weighted& row : table) {
        if (roll < row.weight)
            return row.key;
        roll -= row.weight;
    }
    return table[0].key;
}

// The resident decoder in `folder`: the process id its lock file names.
pid_t decoderIn(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".lock")
            return static_cast<pid_t>(std::atoi(readFile(entry.path().string()).c_str()));
    }
    return 0;
}

std::string describeChildren(pid_t pid)
{
    std::string text;
    for (pid_t child : childrenOf(pid)) {
        std::string stat = readProcessFile("/proc/" + std::to_string(child) + "/stat");
        text += "\n  " + stat.substr(0, stat.find(' ', stat.rfind(')') + 2));
    }
    return text;
}

} // namespace

TEST(SoakTest, TwoThousandPressesLeaveNoGrowthNoStrayProcessAndAValidPosition)
{
    if (RUNS_UNDER_EMULATOR)
        GTEST_SKIP() << "under the emulator each press costs ten times as long (about 150 s in all), "
                        "and the viewer's memory and descriptors are qemu's; the soak runs natively";
    ScratchDir dir;
    XServer server;
    ASSERT_TRUE(server.start(dir.path)) << server.error;
    layOutStage(dir);
    TestDocument document;
    document.pages = kPages;
    document.make(dir.path, "book.djvu");

    // A sanitized viewer keeps freed blocks aside to catch their later use,
    // which would look like growth here; that check belongs to other tests.
    const char* sanitizerOptions = getenv("ASAN_OPTIONS");
    const std::string withoutQuarantine = std::string(sanitizerOptions ? sanitizerOptions : "") +
                                          ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    const std::string decoders = dir / "decoders";
    const std::string decoderTrace = dir / "decoder-trace.txt";
    RunningReader viewer(dir.path, document.path, "viewer-output.txt");
    ViewerWindow window(server, viewer,
                        {{"ASAN_OPTIONS", withoutQuarantine},
                         {"DJVU320_DECODER_DIR", decoders},
                         {"DJVU320_DECODER_TRACE", decoderTrace}});
    ASSERT_TRUE(window.start()) << window.error;
    ReaderModel model(kPages);
    model.start();

    // Settled: the renders and the position the rules give, and no child left.
    auto settled = [&] {
        return viewer.renderCount() == model.renders &&
               viewer.savedPosition() == model.positionFile() && viewer.idle();
    };
    auto state = [&] {
        std::vector<std::string> log = viewer.log();
        return std::to_string(viewer.renderCount()) + " renders of " +
               std::to_string(model.renders) + ", position \"" + oneLine(viewer.savedPosition()) +
               "\" instead of \"" + oneLine(model.positionFile()) + "\", viewer " +
               (viewer.process.running() ? "running" : "ended") + ", last log line \"" +
               (log.empty() ? "" : log.back()) +
               "\", children of the viewer:" + describeChildren(viewer.process.pid) +
               "\nviewer output: \"" + viewer.output() + "\"";
    };

    std::mt19937 random(20240611);
    long baseRss = 0, baseHwm = 0, decoderBaseRss = 0;
    int baseDescriptors = 0, decoderBaseDescriptors = 0;
    pid_t decoder = 0;
    int sent = 0;
    for (int burst = 0; sent < kPresses; ++burst) {
        const bool over =
            waitUntilSteady([&] { return !viewer.process.running() || settled(); }, kSettleSeconds);
        ASSERT_TRUE(over && viewer.process.running())
            << "after " << sent << " presses: " << state();
        ASSERT_TRUE(isPositionFile(viewer.savedPosition()));

        const pid_t pid = viewer.process.pid;
        if (burst == kWarmUpBursts) {
            baseRss = processStatusKiB(pid, "VmRSS");
            baseHwm = processStatusKiB(pid, "VmHWM");
            baseDescriptors = openDescriptorCount(pid);
            ASSERT_GT(baseRss, 0);
            ASSERT_GT(baseDescriptors, 0);
            decoder = decoderIn(decoders);
            ASSERT_GT(decoder, 0);
            decoderBaseRss = processStatusKiB(decoder, "VmRSS");
            decoderBaseDescriptors = openDescriptorCount(decoder);
            ASSERT_GT(decoderBaseRss, 0);
        } else if (burst > kWarmUpBursts) {
            ASSERT_EQ(openDescriptorCount(pid), baseDescriptors) << "after " << sent << " presses";
            ASSERT_EQ(decoderIn(decoders), decoder) << "after " << sent << " presses";
            ASSERT_EQ(openDescriptorCount(decoder), decoderBaseDescriptors)
                << "after " << sent << " presses";
        }

        std::vector<std::string> keys;
        for (int i = 0; i < kBurst && sent < kPresses; ++i, ++sent) {
            const char* key = model.picking ? pick(kPickerKeys, random) : pick(kPageKeys, random);
            keys.push_back(key);
            model.press(key);
        }
        ASSERT_TRUE(window.press(keys));
    }

    // The last burst settles too, back on a page.
    if (model.picking) {
        ASSERT_TRUE(window.press({"x"}));
        model.press("x");
    }
    ASSERT_TRUE(waitUntilSteady(settled, kSettleSeconds)) << "at the end: " << state();
    const pid_t pid = viewer.process.pid;
    const long rss = processStatusKiB(pid, "VmRSS"), hwm = processStatusKiB(pid, "VmHWM");
    ASSERT_GT(rss, 0);
    EXPECT_EQ(openDescriptorCount(pid), baseDescriptors);
    EXPECT_LE(rss, baseRss + kMemorySlackKiB) << "resident memory grew from " << baseRss << " KiB";
    EXPECT_LE(hwm, baseHwm + kMemorySlackKiB) << "peak memory grew from " << baseHwm << " KiB";
    EXPECT_GT(model.renders, kPresses / 4); // the mix did render, and often
    // The decoder served them all, holding no more than after warming up:
    // the document's few pages stay decoded within its budget.
    const long decoderRss = processStatusKiB(decoder, "VmRSS");
    EXPECT_LE(decoderRss, decoderBaseRss + kMemorySlackKiB + kDecoderKeepsKiB)
        << "the decoder's resident memory grew from " << decoderBaseRss << " KiB";
    const std::vector<std::string> served = splitLines(readFile(decoderTrace));
    EXPECT_EQ(static_cast<long>(std::count(served.begin(), served.end(), "resident")),
              static_cast<long>(served.size()));
    EXPECT_EQ(static_cast<int>(served.size()), viewer.renderCount());

    std::filesystem::create_directories(dir / "expected");
    ExpectedScreen expected(document, dir / "expected", dir / "digits.bmp");
    const ScreenPicture screen = expected.page(model.page, model.subsample, model.x, model.y);
    PictureComparison comparison;
    EXPECT_TRUE(waitUntil(
        [&] {
            comparison = comparePictures(window.screenshot(), screen);
            return comparison.agrees();
        },
        kSettleSeconds))
        << "the last page on the screen: " << comparison.describe();

    ASSERT_TRUE(window.press({"q"}));
    ASSERT_TRUE(viewer.process.waitForExit(kSettleSeconds)) << "the viewer did not quit";
    EXPECT_EQ(viewer.process.exitStatus, 0);
    const std::vector<std::string> log = viewer.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "quit");

    // The decoder ends with its reader.
    EXPECT_TRUE(waitUntilGone(decoder, 2)) << "the decoder outlived the viewer";
}
