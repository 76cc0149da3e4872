// The renderer with its resident decoder: the same bytes, complaints and
// statuses as decoding in the tool itself, and a decoder that lives only as
// long as its reader, refuses strangers and is never needed for a result.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "protocol/decoder_link.h"
#include "protocol/document_identity.h"
#include "protocol/segment_window.h"
#include "protocol/shell_word.h"
#include "tests/support/child_process.h"
#include "tests/support/djvu_maker.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_documents.h"
#include "tests/tools/window_records.h"
#include "tests/tools/window_request.h"
#include "tools/decoder_settings.h"
#include "tools/reader_process.h"
#include "tools/held_regions.h"
#include "tools/resident_decoder.h"

namespace {

const std::string kRenderer = std::string(TOOLS_DIR) + "/ddjvu";
constexpr uid_t kNobody = 65534;
// The device's tools: their decoders listen on abstract names, with no
// files at all, and their heap stops where the device's memory would.
constexpr bool kDeviceTools = TOOLS_BUILT_FOR_THE_DEVICE;
constexpr bool kAbstractNames = kDeviceTools;

std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& ending)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().string();
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The address of a socket named as /proc/net/unix names it: a path, or "@"
// for the zero byte of an abstract name and for every zero byte after it.
sockaddr_un addressNamed(const std::string& name, socklen_t& size)
{
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    bool abstract = !name.empty() && name[0] == '@';
    size_t length = std::min(name.size(), sizeof address.sun_path - (abstract ? 0 : 1));
    for (size_t i = 0; i < length; ++i)
        address.sun_path[i] = abstract && name[i] == '@' ? '\0' : name[i];
    size = abstract ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length) : sizeof address;
    return address;
}

class ResidentDecoderTest : public ::testing::Test {
protected:
    ScratchDir folder;
    std::string decoders = folder / "decoders";
    std::string tracePath = folder / "trace.txt";

    void TearDown() override
    {
        // Decoders end with the test process anyway; these end now, those
        // named from other folders of the scratch folder too.
        for (int pid : decoderPids(folder.path))
            kill(pid, SIGKILL);
    }

    std::vector<std::string> residentEnvironment(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> environment = {"DJVU320_DECODER_DIR=" + decoders,
                                                "DJVU320_DECODER_TRACE=" + tracePath};
        environment.insert(environment.end(), more.begin(), more.end());
        return environment;
    }

    ProcessResult resident(const std::vector<std::string>& arguments, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> argv = {kRenderer};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runChild(argv, folder.path, residentEnvironment(more));
    }

    ProcessResult inProcess(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {kRenderer};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runChild(argv, folder.path, {"DJVU320_DECODER=off"});
    }

    std::vector<std::string> trace() { return fileExists(tracePath) ? splitLines(readFile(tracePath)) : std::vector<std::string>{}; }

    // The decoders of sockets in `place` (by default the test's folder of
    // decoders): from their locks, or from the listeners of abstract names
    // that start with the place. A worker holds its decoder's listener from
    // its fork until it closes its copy: a holder whose parent holds it too
    // is not a decoder.
    std::vector<int> decoderPids(const std::string& place = "")
    {
        std::vector<int> pids;
        const std::string where = place.empty() ? decoders : place;
        if (kAbstractNames) {
            for (const ListeningSocket& socket : listeningSockets("@" + where + "/"))
                for (pid_t pid : socket.holders) {
                    const std::vector<std::string> stat = processStat(pid);
                    const pid_t parent = stat.size() > 1 ? static_cast<pid_t>(atol(stat[1].c_str())) : 0;
                    const bool worker =
                        std::find(socket.holders.begin(), socket.holders.end(), parent) != socket.holders.end();
                    if (!worker && !processGone(pid) && std::find(pids.begin(), pids.end(), pid) == pids.end())
                        pids.push_back(pid);
                }
            return pids;
        }
        for (const std::string& lock : filesEndingIn(where, ".lock")) {
            int pid = atoi(readFile(lock).c_str());
            if (pid > 0 && !processGone(pid))
                pids.push_back(pid);
        }
        return pids;
    }

    // The socket files in the folder of decoders, or the abstract names
    // bound from it, as /proc/net/unix spells them.
    std::vector<std::string> socketNames()
    {
        if (!kAbstractNames)
            return filesEndingIn(decoders, ".sock");
        std::vector<std::string> names;
        for (const ListeningSocket& socket : listeningSockets("@" + decoders + "/"))
            names.push_back(socket.name);
        return names;
    }
    size_t socketCount() { return socketNames().size(); }

    // Starts the decoder of `request` in the folder of decoders and ends
    // it, leaving neither its socket file nor its lock; returns where its
    // socket was ("" when none started).
    std::string startAndEndADecoder(const std::vector<std::string>& request)
    {
        expectSameAsInProcess(request);
        std::vector<int> pids = decoderPids();
        std::vector<std::string> sockets = filesEndingIn(decoders, ".sock");
        if (pids.size() != 1 || sockets.size() != 1)
            return "";
        kill(pids[0], SIGKILL);
        EXPECT_TRUE(waitUntilGone(pids[0], 2));
        for (const char* ending : {".sock", ".lock"})
            for (const std::string& left : filesEndingIn(decoders, ending))
                unlink(left.c_str());
        return sockets[0];
    }

    // `request` of a page `size` as the decoder cuts it from the regions it
    // lies in, each rendered alone by the tool; empty when it lies in none.
    std::string cutFromRegions(const WindowRequest& request, const std::string& document, const PageSize& size)
    {
        PixelRect window{request.x, request.y, request.width, request.height};
        std::vector<HeldRegions::Cell> cells = HeldRegions::cellsOf(
            {request.page, request.subsample, size.width / request.subsample, size.height / request.subsample}, window);
        if (cells.empty())
            return "";
        size_t pitch = recordPitch(request.width);
        std::string cut(pitch * request.height, '\0');
        for (const HeldRegions::Cell& cell : cells) {
            // Rendered with its margin; only its own rows are cut from.
            PixelRect rect = cell.rect(), around = cell.renderedRect();
            std::string region = inProcess(rendererArguments({request.page, around.width, around.height, around.x,
                                                              around.y, request.subsample},
                                                             document))
                                     .output;
            if (region.size() != recordPitch(around.width) * around.height)
                return "";
            for (int y = std::max(window.y, rect.y); y < std::min(window.y + window.height, rect.y + rect.height); ++y)
                cutRecord(reinterpret_cast<const unsigned char*>(region.data()) +
                              (around.y + around.height - 1 - y) * recordPitch(around.width),
                          window.x - around.x, window.width,
                          reinterpret_cast<unsigned char*>(&cut[(window.y + window.height - 1 - y) * pitch]));
        }
        return cut;
    }

    // The same status and complaints as the tool alone, and its bytes or,
    // on a page the decoder holds in regions, those cut from them. True
    // when they were cut.
    bool expectServedAsInProcess(const WindowRequest& request, const std::string& document, const PageSize& size,
                                 const std::vector<std::string>& more = {})
    {
        std::vector<std::string> arguments = rendererArguments(request, document);
        ProcessResult ours = resident(arguments, more);
        ProcessResult theirs = inProcess(arguments);
        EXPECT_EQ(ours.exitStatus, theirs.exitStatus);
        EXPECT_EQ(ours.errors, theirs.errors);
        EXPECT_EQ(ours.output.size(), theirs.output.size());
        if (ours.output == theirs.output)
            return false;
        EXPECT_TRUE(ours.output == cutFromRegions(request, document, size))
            << "neither rendered alone nor cut from its regions";
        return true;
    }

    void expectSameAsInProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& more = {})
    {
        ProcessResult ours = resident(arguments, more);
        ProcessResult theirs = inProcess(arguments);
        EXPECT_EQ(ours.exitStatus, theirs.exitStatus);
        EXPECT_EQ(ours.errors, theirs.errors);
        EXPECT_EQ(ours.output.size(), theirs.output.size());
        EXPECT_TRUE(ours.output == theirs.output);
    }
};

TEST_F(ResidentDecoderTest, SameBytesComplaintsAndStatusesAsDecodingInTheTool)
{
    std::string book = multiPageDocument(folder.path);
    std::string damaged = folder / "damaged.djvu";
    std::filesystem::copy_file(book, damaged);
    scrambleChunk(damaged, "Sjbz", 2);

    std::vector<WindowRequest> good;
    std::mt19937 random(320240);
    for (int i = 0; i < 24; ++i) {
        int page = 1 + static_cast<int>(random() % kMultiPageSizes.size());
        int subsample = 1 + static_cast<int>(random() % 15);
        const PageSize& size = kMultiPageSizes[page - 1];
        int width = std::max(1, size.width / subsample), height = std::max(1, size.height / subsample);
        int w = 1 + static_cast<int>(random() % 320), h = 1 + static_cast<int>(random() % 240);
        good.push_back({page, w, h, static_cast<int>(random() % (width + 40)),
                        static_cast<int>(random() % (height + 40)), subsample});
    }
    for (int subsample = 1; subsample <= 15; ++subsample)
        good.push_back({2, 320, 240, 7 * subsample, 11 * subsample, subsample});
    // Off the page to the right, above the top, far away.
    for (const WindowRequest& away : {WindowRequest{1, 50, 50, 500, 0, 1}, WindowRequest{3, 320, 240, 0, 900, 2},
                                      WindowRequest{2, 320, 240, 65535, 65535, 12}})
        good.push_back(away);
    // Back and forth, so pages are reused, dropped and decoded ahead.
    for (int page : {1, 2, 3, 4, 3, 2, 1, 4})
        good.push_back({page, 100, 80, 3, 4, 1});

    for (const WindowRequest& request : good) {
        SCOPED_TRACE(describe(request));
        expectServedAsInProcess(request, book, kMultiPageSizes[request.page - 1]);
    }
    std::vector<std::string> lines = trace();
    EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), "resident")), good.size());

    const std::vector<std::string> others[] = {
        rendererArguments({2, 120, 90, 10, 20, 1}, damaged), // the damaged page: white, status 2
        rendererArguments({1, 120, 90, 10, 20, 1}, damaged), // its good neighbour
        rendererArguments({5, 20, 10, 0, 0, 1}, book),       // past the end
        rendererArguments({1, 20, 10, 0, 0, 1}, folder / "missing.djvu"),
        {"-page=4", "-subsample=3", book}, // the whole reduced page, no window given
        {"-page=4", "-subsample=15", book},
        rendererArguments({2, 320, 1200, 0, 0, 1}, book), // larger than the decoder answers
    };
    for (const std::vector<std::string>& arguments : others) {
        SCOPED_TRACE(arguments[arguments.size() - 2]);
        expectSameAsInProcess(arguments);
    }
    EXPECT_EQ(socketCount(), 2u);
}

// Windows the decoder serves are the windows the tool renders alone or,
// on pages held in regions, cut exactly from the tool's renders of those
// regions, and each within the page rendered whole: at most one pixel in a
// thousand off, by one 565 step at most. A reader's presses over scanned
// pages (scrolls by coarse and fine steps both ways, sideways, zooms in and
// out, page turns) and over a picture, with the decoder working ahead
// between them, and windows partly off the page.
TEST_F(ResidentDecoderTest, WindowsServedAreRenderedAloneOrCutFromRegionsAndWithinTheWholePage)
{
    const int width = 1275, height = 1650;
    // Backgrounds full of detail, where the library's wavelets show in the
    // rows it makes which rectangle it rendered.
    Picture detail((width + 2) / 3, (height + 2) / 3);
    for (int y = 0; y < detail.height; ++y)
        for (int x = 0; x < detail.width; ++x)
            detail.set(x, y, {static_cast<std::uint8_t>((x * 13 + y * 7) ^ (x * y)),
                              static_cast<std::uint8_t>((x * 7 + y * 13) ^ (x + y * y)),
                              static_cast<std::uint8_t>((x * y) ^ (x * 5))});
    std::string document =
        bundlePages(folder / "scanned.djvu",
                    {encodeCompound(folder / "s1.djvu", textPageBitmap(width, height, 7), detail, 300),
                     encodeCompound(folder / "s2.djvu", textPageBitmap(width, height, 8), detail, 300),
                     // Small enough for the device's heap beside the others.
                     detailedColourDocument(folder.path, "picture.djvu", {{width / 2, height / 2}}),
                     encodeBitonal(folder / "text.djvu", textPageBitmap(width, height, 9), 300)});
    const int top = height - 240, coarse = 230, fine = 10, across = 310;
    std::vector<WindowRequest> presses = {
        {1, 320, 240, 0, top, 1},
        {1, 320, 240, 0, top - coarse, 1},
        {1, 320, 240, 0, top - 2 * coarse, 1},
        {1, 320, 240, 0, top - 2 * coarse - fine, 1},
        {1, 320, 240, 0, top - 2 * coarse - 2 * fine, 1},
        {1, 320, 240, 0, top - coarse - 2 * fine, 1},
        {1, 320, 240, across, top - coarse - 2 * fine, 1},
        {1, 320, 240, 2 * across, top - coarse - 2 * fine, 1},
        {1, 320, 240, width - 320, top - coarse - 2 * fine, 1},
        {1, 320, 240, width - 320, 0, 1},
        {1, 320, 240, width - 320 + 50, 0, 1}, // partly off the page's right
        {1, 320, 240, 400, height / 2 - 240 + 30, 2},
        {1, 320, 240, 400, height / 2 - 240 + 30 - coarse, 2},
        {1, 320, 240, 400, height / 2 - 240 + 30 - coarse + fine, 2},
        {1, 320, 240, 200, 100, 3},
        {1, 320, 240, 400, 200, 2},
        {1, 320, 240, 800, 400, 1},
        {2, 320, 240, 800, top, 1},
        {2, 320, 240, 800, top - coarse, 1},
        {2, 320, 240, 800, top + 100, 1}, // partly above the page's top
        {1, 320, 240, 800, 0, 1},
        {3, 320, 240, 0, height / 2 - 240, 1},
        {3, 320, 240, 0, height / 2 - 240 - coarse, 1},
        {3, 320, 240, 0, height / 2 - 240 - coarse - fine, 1},
        {3, 320, 240, 0, 100, 2},
        {4, 320, 240, 0, top, 1},
        {4, 320, 240, 0, top - coarse, 1},
        {4, 320, 240, 0, top - coarse - fine, 1},
        {4, 320, 240, across, top - coarse - fine, 1},
        {4, 320, 240, across, top - coarse - fine, 2},
    };
    for (int subsample = 1; subsample <= 12; ++subsample)
        presses.push_back({1 + subsample % 2, 320, 240, 20 * subsample, 30 * subsample, subsample});
    // And a random reading: steps both ways, zooms, page turns, the view's
    // offsets clamped as the view clamps them.
    std::mt19937 random(2312);
    WindowRequest view = {1, 320, 240, 0, top, 1};
    for (int press = 0; press < 24; ++press) {
        switch (random() % 7) {
        case 0: view.y -= coarse; break;
        case 1: view.y += coarse; break;
        case 2: view.y -= fine; break;
        case 3: view.x += across; break;
        case 4: view.x -= across; break;
        case 5: view.subsample = 1 + static_cast<int>(random() % 4); break;
        default: view.page = 1 + static_cast<int>(random() % 4); break;
        }
        view.x = clampOffset(view.x, width / view.subsample, 320);
        view.y = clampOffset(view.y, height / view.subsample, 240);
        presses.push_back(view);
    }
    const std::vector<std::string> workAhead = {"DJVU320_DECODER_AHEAD_MS=1"};
    std::map<std::pair<int, int>, std::string> wholePages;
    // Page 3, the picture, is half as large as the others.
    auto pageSize = [&](int page) { return page == 3 ? std::pair{width / 2, height / 2} : std::pair{width, height}; };
    int cut = 0;
    for (const WindowRequest& press : presses) {
        SCOPED_TRACE(describe(press));
        std::vector<std::string> arguments = rendererArguments(press, document);
        ProcessResult ours = resident(arguments, workAhead);
        ProcessResult theirs = inProcess(arguments);
        EXPECT_EQ(ours.exitStatus, theirs.exitStatus);
        EXPECT_EQ(ours.errors, theirs.errors);
        if (ours.output != theirs.output) {
            PageSize size{pageSize(press.page).first, pageSize(press.page).second, 300};
            EXPECT_TRUE(ours.output == cutFromRegions(press, document, size))
                << "neither rendered alone nor cut from its regions";
            ++cut;
        }
        // Within the page rendered whole at the subsample.
        std::string& whole = wholePages[{press.page, press.subsample}];
        if (whole.empty())
            whole = inProcess({"-page=" + std::to_string(press.page), "-subsample=" + std::to_string(press.subsample),
                               document})
                        .output;
        int pageWidth = pageSize(press.page).first / press.subsample;
        int pageHeight = pageSize(press.page).second / press.subsample;
        ScreenPicture served, page;
        bool zero = false;
        ASSERT_TRUE(readRecords(ours.output, press.width, press.height, served, zero));
        ASSERT_TRUE(readRecords(whole, pageWidth, pageHeight, page, zero));
        if (press.x + press.width <= pageWidth && press.y + press.height <= pageHeight) {
            ScreenPicture expected = page.cut(press.x, pageHeight - press.y - press.height, press.width, press.height);
            ScreenPicture alone;
            ASSERT_TRUE(readRecords(theirs.output, press.width, press.height, alone, zero));
            // How far from the page: pixels off, and the largest step.
            auto offThePage = [&](const ScreenPicture& window, int& largest) {
                long off = 0;
                largest = 0;
                for (size_t i = 0; i < window.pixels.size(); ++i) {
                    int steps = stepsApart(window.pixels[i], expected.pixels[i]);
                    off += steps > 0 ? 1 : 0;
                    largest = std::max(largest, steps);
                }
                return off;
            };
            int largest = 0, largestAlone = 0;
            long off = offThePage(served, largest), offAlone = offThePage(alone, largestAlone);
            long pixels = static_cast<long>(served.pixels.size());
            // Cells are rendered with a margin that is dropped: a window cut
            // from them is the page, pixel for pixel.
            if (ours.output != theirs.output) {
                EXPECT_EQ(off, 0) << "a window cut from regions is " << off << " pixels off the whole page";
            }
            if (press.page != 3) {
                // A scanned page: its windows come out as the page does.
                EXPECT_LE(off * 1000, pixels) << off << " pixels off the whole page";
                EXPECT_LE(largest, 1);
            } else {
                // A photograph of noise at the page's resolution, where even a
                // window rendered alone is 1 % off the page near its edges.
                EXPECT_LE((off - offAlone) * 200, pixels) << off << " pixels off the whole page, " << offAlone
                                                          << " alone";
                EXPECT_LE(largest, largestAlone + 1);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_GT(cut, 0) << "no window was cut from regions rendered ahead";
    std::vector<std::string> lines = trace();
    for (const std::string& line : lines)
        EXPECT_EQ(line, "resident");
    EXPECT_EQ(lines.size(), presses.size());
}

// The device's firmware promises no writable /tmp. Its renderer is still
// served by its decoder wherever the sockets' folder would be; the
// desktop's, which keeps its sockets in a private folder, decodes itself.
TEST_F(ResidentDecoderTest, NoFolderCanBeMadeForTheSockets)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({2, 320, 240, 10, 20, 1}, book);
    writeFile(folder / "plain", "");
    const std::string places[] = {folder / "plain/decoders", "/proc/djvu320-decoders"};
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        std::filesystem::remove(tracePath);
        expectSameAsInProcess(request, {"DJVU320_DECODER_DIR=" + place});
        expectSameAsInProcess(rendererArguments({3, 200, 100, 0, 0, 2}, book), {"DJVU320_DECODER_DIR=" + place});
        std::vector<std::string> lines = trace();
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& line : lines) {
            if (kAbstractNames)
                EXPECT_EQ(line, "resident");
            else
                EXPECT_EQ(line.rfind("in-process: cannot make the folder " + place, 0), 0u) << line;
        }
        EXPECT_EQ(decoderPids(place).size(), kAbstractNames ? 1u : 0u);
        for (int pid : decoderPids(place))
            kill(pid, SIGKILL);
    }
}

// The same with the default place and /tmp read-only, in a mount namespace
// of a copy of the test (where the system lets root make one), the scratch
// folder alone still writable: the renderer runs as it would on the device.
TEST_F(ResidentDecoderTest, ReadOnlyTmpWithTheDefaultPlace)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({2, 320, 240, 10, 20, 1}, book);
    std::string expected = inProcess(request).output;
    ASSERT_EQ(expected.size(), 3u * 320 * 240);
    const std::string results = folder / "results";
    ChildProcess copy;
    ASSERT_TRUE(copy.startCopy([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
        if (mount("/tmp", "/tmp", nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0 ||
            mount(folder.path.c_str(), folder.path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.path.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0)
            return 78;
        if (mkdir("/tmp/djvu320-probe", 0700) == 0 || errno != EROFS)
            return 79;
        unsetenv("DJVU320_DECODER_DIR");
        unsetenv("XDG_RUNTIME_DIR");
        std::string outcomes;
        for (int round = 0; round < 3; ++round) {
            std::vector<std::string> argv = {kRenderer};
            argv.insert(argv.end(), request.begin(), request.end());
            ProcessResult result = runChild(argv, folder.path, {"DJVU320_DECODER_TRACE=" + tracePath});
            outcomes += std::to_string(result.exitStatus) + (result.output == expected ? " same\n" : " other\n");
        }
        writeFile(results, outcomes);
        return 0;
    }));
    ASSERT_TRUE(copy.waitForExit(600));
    if (copy.exited && copy.exitStatus == 77)
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_TRUE(copy.exited);
    ASSERT_EQ(copy.exitStatus, 0) << "the mounts failed";
    EXPECT_EQ(readFile(results), "0 same\n0 same\n0 same\n");
    std::vector<std::string> lines = trace();
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        if (kAbstractNames)
            EXPECT_EQ(line, "resident");
        else
            EXPECT_EQ(line.rfind("in-process: ", 0), 0u) << line;
    }
}

// The reader is the process that runs the renderer through popen's shell.
// How a reader ends: killed, or replaced by another program in the same
// process, as the viewer becomes the menu when it leaves.
enum class ReaderEnd { Killed, ReplacedByAnotherProgram };

TEST_F(ResidentDecoderTest, DecoderEndsWithinTwoSecondsOfItsReader)
{
    std::string book = multiPageDocument(folder.path);
    std::string command = quoteForShell(kRenderer.c_str());
    for (const std::string& argument : rendererArguments({2, 320, 240, 0, 0, 1}, book))
        command += " " + quoteForShell(argument.c_str());
    for (ReaderEnd end : {ReaderEnd::Killed, ReaderEnd::ReplacedByAnotherProgram}) {
        SCOPED_TRACE(end == ReaderEnd::Killed ? "killed" : "replaced by another program");
        int started[2], go[2];
        ASSERT_EQ(pipe(started), 0);
        ASSERT_EQ(pipe(go), 0);
        ChildProcess reader;
        ASSERT_TRUE(reader.startCopy([&] {
            for (const std::string& entry : residentEnvironment())
                putenv(strdup(entry.c_str()));
            FILE* rows = popen(command.c_str(), "r");
            char buffer[4096];
            while (rows != nullptr && fread(buffer, 1, sizeof buffer, rows) > 0) {
            }
            if (rows != nullptr)
                pclose(rows);
            if (write(started[1], "x", 1) != 1 || read(go[0], buffer, 1) != 1)
                return 1;
            if (end == ReaderEnd::ReplacedByAnotherProgram)
                execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
            pause();
            return 0;
        }));
        close(started[1]);
        close(go[0]);
        char byte;
        ASSERT_EQ(read(started[0], &byte, 1), 1);
        close(started[0]);
        std::vector<int> pids = decoderPids();
        ASSERT_EQ(pids.size(), 1u);
        EXPECT_EQ(trace(), std::vector<std::string>{"resident"});

        // Still there while the reader lives.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_FALSE(processGone(pids[0]));
        ASSERT_EQ(write(go[1], "x", 1), 1);
        close(go[1]);
        if (end == ReaderEnd::Killed)
            reader.signal(SIGKILL);
        EXPECT_TRUE(waitUntilGone(pids[0], 2));
        EXPECT_TRUE(waitUntil([&] { return socketCount() == 0; }, 2));
        EXPECT_EQ(filesEndingIn(decoders, ".sock").size(), 0u);
        EXPECT_EQ(filesEndingIn(decoders, ".lock").size(), 0u);
        reader.signal(SIGKILL);
        reader.waitForExit();
        std::filesystem::remove(tracePath);
    }
}

TEST_F(ResidentDecoderTest, IdleDecoderEndsAndTheNextRequestStartsAnother)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({3, 320, 240, 0, 0, 1}, book);
    expectSameAsInProcess(request, {"DJVU320_DECODER_IDLE=1"});
    std::vector<int> first = decoderPids();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(waitUntilGone(first[0], 4));
    EXPECT_TRUE(waitUntil([&] { return socketCount() == 0; }, 2));
    expectSameAsInProcess(request, {"DJVU320_DECODER_IDLE=1"});
    std::vector<int> second = decoderPids();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "resident"}));
}

// Killed while it holds a request, the decoder leaves the renderer to decode
// the window itself; its socket file, left behind, does not block the next
// one (an abstract name goes with the decoder).
TEST_F(ResidentDecoderTest, DecoderKilledMidRequestGivesTheSameBytesByFallback)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({2, 320, 240, 40, 300, 1}, book);
    std::string expected = inProcess(request).output;
    ASSERT_EQ(expected.size(), 3u * 320 * 240);
    // Long enough for the request to be with the decoder when it is killed,
    // even under the emulator on a busy machine.
    const std::vector<std::string> stalling = {"DJVU320_DECODER_STALL_MS=3000"};
    EXPECT_TRUE(resident(request, stalling).output == expected);
    std::vector<int> pids = decoderPids();
    ASSERT_EQ(pids.size(), 1u);

    ProcessResult during;
    std::thread asking([&] { during = resident(request, stalling); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pids[0], SIGKILL);
    asking.join();
    EXPECT_EQ(during.exitStatus, 0) << during.errors;
    EXPECT_EQ(during.errors, "");
    EXPECT_TRUE(during.output == expected);
    ASSERT_TRUE(waitUntilGone(pids[0], 2));
    EXPECT_EQ(filesEndingIn(decoders, ".sock").size(), kAbstractNames ? 0u : 1u);
    EXPECT_TRUE(waitUntil([&] { return listeningSockets("@" + decoders + "/").empty(); }, 5));

    ProcessResult after = resident(request);
    EXPECT_EQ(after.exitStatus, 0);
    EXPECT_TRUE(after.output == expected);
    EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "in-process: the decoder ended mid-request", "resident"}));
}

TEST_F(ResidentDecoderTest, LateAnswerGivesTheSameBytesByFallback)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({4, 157, 111, 0, 0, 1}, book);
    // The decoder, once running, takes a second for every answer.
    const std::string stalling = "DJVU320_DECODER_STALL_MS=1000";
    expectSameAsInProcess(request, {stalling});
    expectSameAsInProcess(request, {stalling, "DJVU320_DECODER_WAIT_MS=300"});
    EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "in-process: the decoder did not answer in time"}));
}

// Whether no thread of `pid` runs or waits to run: a decoding thread at the
// lowest priority on a busy machine waits long for its turn, and its
// process's count stands still meanwhile.
bool everyThreadSleeps(pid_t pid)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        ReaderProcess::Stat stat;
        if (ReaderProcess::parseStat(readFile(task.path().string() + "/stat"), stat) &&
            (stat.state == 'R' || stat.state == 'D'))
            return false;
    }
    return true;
}

// The processor seconds `pid` has used once it has been idle for a while:
// `quiet` seconds first (the decoder waits that long before it decodes
// ahead), then until its count stays put with every thread asleep.
double processorSecondsOnceIdle(pid_t pid, double quiet)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(quiet * 1000)));
    double last = processorSeconds(pid);
    for (int still = 0, polls = 0; still < 3 && polls < 600; ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double now = processorSeconds(pid);
        still = now == last && everyThreadSleeps(pid) ? still + 1 : 0;
        last = now;
    }
    return last;
}

// Pages so large that two exceed the decoder's budget: the page decoded
// ahead is kept beside the one shown, so each is decoded once. Told by the
// decoder's processor time: one decoding ahead costs `decode`, a window of a
// page it holds next to nothing.
TEST_F(ResidentDecoderTest, PageDecodedAheadIsKeptWhenTwoPagesExceedTheBudget)
{
    std::string book = detailedColourDocument(folder.path, "large.djvu", {{800, 800}, {800, 800}, {800, 800}});
    const std::vector<std::string> slowAhead = {"DJVU320_DECODER_AHEAD_MS=1500"};
    const double quiet = 1.8;
    // Each count is taken before the in-process render of its comparison:
    // on a busy machine that may take longer than the decoder's wait before
    // it decodes ahead.
    const std::vector<std::string> first = rendererArguments({1, 320, 240, 0, 0, 1}, book);
    ProcessResult served = resident(first, slowAhead);
    std::vector<int> pids = decoderPids();
    ASSERT_EQ(pids.size(), 1u);
    double shown = processorSeconds(pids[0]);
    EXPECT_TRUE(served.output == inProcess(first).output);
    double aheadDone = processorSecondsOnceIdle(pids[0], quiet);
    double decode = aheadDone - shown;
    ASSERT_GT(decode, 0.05) << "page 2 was not decoded ahead";

    // Page 2 comes from the decoding ahead; page 3 is decoded ahead once,
    // however often page 2 is shown.
    const std::vector<std::string> second = rendererArguments({2, 320, 240, 100, 200, 1}, book);
    served = resident(second, slowAhead);
    EXPECT_LT(processorSeconds(pids[0]) - aheadDone, decode / 3);
    EXPECT_TRUE(served.output == inProcess(second).output);
    double thirdAhead = processorSecondsOnceIdle(pids[0], quiet);
    EXPECT_GT(thirdAhead - aheadDone, decode / 2) << "page 3 was not decoded ahead";
    for (int y : {0, 240, 480}) {
        expectServedAsInProcess({2, 320, 240, 400, y, 1}, book, {800, 800, 300}, slowAhead);
        processorSecondsOnceIdle(pids[0], quiet);
    }
    double scrolled = processorSeconds(pids[0]);
    EXPECT_LT(scrolled - thirdAhead, decode / 2);
    const std::vector<std::string> third = rendererArguments({3, 320, 240, 0, 0, 1}, book);
    served = resident(third, slowAhead);
    EXPECT_LT(processorSeconds(pids[0]) - scrolled, decode / 3);
    EXPECT_TRUE(served.output == inProcess(third).output);
    EXPECT_EQ(decoderPids(), pids);
    std::vector<std::string> lines = trace();
    EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), "resident")), lines.size());
}

// Once the next page is decoded ahead, the window a page turn shows there
// (in the reader's direction) is rendered ahead too: turning forward to
// its top, or back to the page before's bottom, with the column kept, is a
// cut from regions.
TEST_F(ResidentDecoderTest, APageTurnAfterAPauseIsCutFromTheNextPagesRegions)
{
    std::string book = detailedColourDocument(folder.path, "turns.djvu", {{800, 800}, {900, 700}, {800, 800}});
    const std::vector<std::string> quickAhead = {"DJVU320_DECODER_AHEAD_MS=100"};
    const double quiet = 1.2;
    struct Turn {
        WindowRequest from, to;
        PageSize size;
    };
    // Page 2 is 900 x 700 at 300 dpi: its top window at x 400 lies in two
    // cells of 480 rows.
    const Turn turns[] = {
        {{1, 320, 240, 400, 0, 1}, {2, 320, 240, 400, 700 - 240, 1}, {900, 700, 300}},
        {{2, 320, 240, 400, 0, 1}, {3, 320, 240, 400, 800 - 240, 1}, {800, 800, 300}},
        // Back from page 3: the reader now goes backward.
        {{2, 320, 240, 10, 700 - 240, 1}, {1, 320, 240, 10, 0, 1}, {800, 800, 300}},
    };
    for (const Turn& turn : turns) {
        resident(rendererArguments(turn.from, book), quickAhead);
        std::vector<int> pids = decoderPids();
        ASSERT_EQ(pids.size(), 1u);
        processorSecondsOnceIdle(pids[0], quiet);
        EXPECT_TRUE(expectServedAsInProcess(turn.to, book, turn.size, quickAhead))
            << "the turn from page " << turn.from.page << " to page " << turn.to.page << " was rendered when it came";
    }
}

// On the device, whose threads are cooperative, a request that arrives
// while the decoder decodes the next page ahead is answered first: the
// decode gives way to it and resumes after the answer. Told by the
// decoder's processor time: a first decode ahead, undisturbed, gives what
// one costs; during the next, a request comes a fifth of the way in, and
// when its answer has come most of that decode is still to do. The page
// turn then finds the page decoded.
TEST_F(ResidentDecoderTest, ARequestDuringADecodeAheadIsAnsweredBeforeTheDecodeEnds)
{
    if (!kDeviceTools)
        GTEST_SKIP() << "on a desktop the library decodes ahead in a thread of its own";
    std::string book = detailedColourDocument(folder.path, "ahead.djvu", {{640, 480}, {1000, 1000}, {1000, 1000}});
    const std::vector<std::string> quickAhead = {"DJVU320_DECODER_AHEAD_MS=100"};
    const std::vector<std::string> first = rendererArguments({1, 320, 240, 0, 0, 1}, book);
    const std::vector<std::string> second = rendererArguments({2, 320, 240, 0, 0, 1}, book);
    const std::vector<std::string> during = rendererArguments({2, 320, 240, 320, 240, 1}, book);
    const std::vector<std::string> turn = rendererArguments({3, 320, 240, 400, 500, 1}, book);
    ProcessResult served = resident(first, quickAhead);
    std::vector<int> pids = decoderPids();
    ASSERT_EQ(pids.size(), 1u);
    double shown = processorSeconds(pids[0]);
    double aheadDone = processorSecondsOnceIdle(pids[0], 0.5);
    const double decode = aheadDone - shown;
    ASSERT_GT(decode, 0.1) << "page 2 was not decoded ahead";
    EXPECT_TRUE(served.output == inProcess(first).output);

    // Page 3 decodes ahead; a fifth of the way in, the request for page 2.
    // The in-process renders come after: they take longer than the decode.
    ProcessResult turnedTo = resident(second, quickAhead);
    shown = processorSeconds(pids[0]);
    for (int polls = 0; processorSeconds(pids[0]) < shown + decode / 5 && polls < 3000; ++polls)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ProcessResult answered = resident(during, quickAhead);
    double atAnswer = processorSeconds(pids[0]);
    aheadDone = processorSecondsOnceIdle(pids[0], 0.5);
    EXPECT_GT(aheadDone - atAnswer, (aheadDone - shown) / 2) << "the decode ahead had ended before the answer came";
    EXPECT_TRUE(turnedTo.output == inProcess(second).output);
    EXPECT_EQ(answered.exitStatus, 0);
    EXPECT_TRUE(answered.output == inProcess(during).output);

    // The page decoded ahead serves the page turn without another decode.
    ProcessResult turned = resident(turn, quickAhead);
    EXPECT_LT(processorSeconds(pids[0]) - aheadDone, decode / 3);
    EXPECT_TRUE(turned.output == inProcess(turn).output);
    EXPECT_EQ(decoderPids(), pids);
    EXPECT_EQ(trace(), std::vector<std::string>(4, "resident"));
}

// A page too large for a full decode within the device's heap is shown
// whole, coarser: decoded from its first background chunk alone, as
// DjVuLibre renders that page, with one line that says so. The decoder tries
// it ahead once and, for the first request, once alone; then it decodes the
// first chunk and holds that page like any other. Noted beside the
// document, the page's full decode is never tried again, by a renderer or a
// decoder.
TEST_F(ResidentDecoderTest, PageTooLargeForTheDeviceIsShownFromItsFirstBackgroundChunk)
{
    if (!kDeviceTools)
        GTEST_SKIP() << "only the device's heap stops growing";
    std::string book = detailedColourDocument(folder.path, "huge.djvu", {{320, 240}, {1800, 1800}});
    std::string copy = folder / "copy.djvu";
    std::filesystem::copy_file(book, copy);
    std::string firstChunk = firstBackgroundChunkPage(book, 2, folder / "first-chunk.djvu");
    const WindowRequest window{2, 320, 240, 700, 900, 1};
    std::vector<std::string> small = rendererArguments({1, 320, 240, 0, 0, 1}, book);
    std::vector<std::string> huge = rendererArguments(window, book);
    std::vector<std::string> hugeCopy = rendererArguments(window, copy);
    ScreenPicture reference = referenceWindow({1, 320, 240, 700, 900, 1}, firstChunk);
    auto expectCoarser = [&](const ProcessResult& result, const std::string& document) {
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.errors.rfind("ddjvu: page 2 of '" + document +
                                          "' is too large for the device's memory: it is shown coarser, from the "
                                          "first 1 of its ",
                                      0),
                  0u)
            << result.errors;
        EXPECT_EQ(splitLines(result.errors).size(), 1u) << result.errors;
        ScreenPicture shown;
        bool paddingIsZero = false;
        ASSERT_TRUE(readRecords(result.output, window.width, window.height, shown, paddingIsZero));
        EXPECT_EQ(countMismatches(shown, reference), 0);
    };
    ProcessResult alone = inProcess(hugeCopy);
    expectCoarser(alone, copy);
    EXPECT_NE(readFile(copy + ".failed").find("\n2\tcoarser 1/"), std::string::npos);
    // Once noted, a decoder decodes the first chunk at once.
    ProcessResult later = resident(hugeCopy);
    EXPECT_EQ(later.errors, alone.errors);
    EXPECT_TRUE(later.output == alone.output);
    std::vector<int> copyDecoders = decoderPids();
    ASSERT_EQ(copyDecoders.size(), 1u);
    kill(copyDecoders[0], SIGTERM);
    EXPECT_TRUE(waitUntilGone(copyDecoders[0], 4));

    const std::vector<std::string> quickAhead = {"DJVU320_DECODER_AHEAD_MS=100"};
    // Counted before the comparison's in-process render, during which the
    // decoder already tries the next page ahead.
    ProcessResult served = resident(small, quickAhead);
    std::vector<int> pids = decoderPids();
    ASSERT_EQ(pids.size(), 1u);
    double shown = processorSeconds(pids[0]);
    EXPECT_TRUE(served.output == inProcess(small).output);
    double failedAhead = processorSecondsOnceIdle(pids[0], 0.5);
    double decode = failedAhead - shown;
    ASSERT_GT(decode, 0.05) << "page 2 was not tried ahead";
    // Beside a page that takes little of the room, a page that does not fit
    // is too large: decoded coarser ahead and noted so, never decoded in
    // full again when the reader turns to it.
    EXPECT_NE(readFile(book + ".failed").find("\n2\tcoarser 1/"), std::string::npos);
    expectSameAsInProcess(small, quickAhead);
    double again = processorSecondsOnceIdle(pids[0], 0.5);
    EXPECT_LT(again - failedAhead, decode / 3);
    ProcessResult first = resident(huge, quickAhead);
    double turned = processorSecondsOnceIdle(pids[0], 0.5);
    EXPECT_LT(turned - again, decode / 3) << "page 2 was decoded again on the turn";
    expectCoarser(first, book);
    // Held by the decoder: the same window again costs it little.
    expectServedAsInProcess(window, book, {1800, 1800, 300}, quickAhead);
    EXPECT_LT(processorSecondsOnceIdle(pids[0], 0.5) - turned, decode / 3);
    EXPECT_EQ(decoderPids(), pids);
    EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "resident", "resident", "resident", "resident"}));
}

// A page whose first background chunk alone does not fit the device's heap
// either is shown from that chunk cut to fewer slices, as DjVuLibre renders
// the chunk so cut, with one line that says so, and noted with the slices
// used, by a decoder or a renderer decoding by itself. Later requests, at any
// subsample, by itself or from a decoder, go straight to the slices noted:
// each costs a fraction of the first, which tried the full decode and the
// whole first chunk before.
TEST_F(ResidentDecoderTest, PageWhoseFirstChunkDoesNotFitIsShownFromFewerOfItsSlices)
{
    if (!kDeviceTools)
        GTEST_SKIP() << "only the device's heap stops growing";
    // Page 2's first chunk holds 100 of its 104 slices: its heap goes past
    // the device's at 100, not at 50.
    std::string book = detailedColourDocument(folder.path, "sliced.djvu", {{320, 240}, {1800, 1800}}, "100+4");
    std::string copy = folder / "copy.djvu";
    std::filesystem::copy_file(book, copy);
    std::string cutPage = firstBackgroundChunkPage(book, 2, folder / "cut.djvu", 50);
    const std::string noted = "\n2\tcoarser 1/2 50/100\n";
    auto expectCut = [&](const ProcessResult& result, const std::string& document, const WindowRequest& window) {
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.errors, "ddjvu: page 2 of '" + document +
                                     "' is too large for the device's memory: it is shown coarser, from the first 1 "
                                     "of its 2 background chunks, cut to the first 50 of its 100 slices\n");
        ScreenPicture shown;
        bool paddingIsZero = false;
        ASSERT_TRUE(readRecords(result.output, window.width, window.height, shown, paddingIsZero));
        EXPECT_EQ(countMismatches(shown, referenceWindow(window, cutPage)), 0);
        EXPECT_TRUE(std::any_of(shown.pixels.begin(), shown.pixels.end(), [](uint16_t p) { return p != kWhite565; }))
            << "white";
    };
    const WindowRequest window{2, 320, 240, 700, 900, 1};
    const std::vector<std::string> noAhead = {"DJVU320_DECODER_AHEAD_MS=0"};

    // A decoder finds the slices that fit.
    ProcessResult found = resident(rendererArguments(window, copy), noAhead);
    expectCut(found, copy, window);
    EXPECT_NE(readFile(copy + ".failed").find(noted), std::string::npos) << readFile(copy + ".failed");
    for (int pid : decoderPids()) {
        kill(pid, SIGTERM);
        EXPECT_TRUE(waitUntilGone(pid, 4));
    }

    // So does a renderer by itself; then each subsample goes straight there.
    ProcessResult first = inProcess(rendererArguments(window, book));
    expectCut(first, book, window);
    EXPECT_NE(readFile(book + ".failed").find(noted), std::string::npos) << readFile(book + ".failed");
    const WindowRequest later[] = {{2, 320, 240, 300, 400, 2}, {2, 320, 240, 100, 200, 4}, {2, 150, 150, 0, 0, 12}};
    for (const WindowRequest& request : later) {
        SCOPED_TRACE("s" + std::to_string(request.subsample));
        ProcessResult again = inProcess(rendererArguments(request, book));
        expectCut(again, book, request);
        EXPECT_LT(again.seconds, first.seconds / 4);
    }

    // A decoder of its own, decoding ahead after page 1, goes straight there
    // too: all it does costs it a fraction of the first.
    const std::vector<std::string> quickAhead = {"DJVU320_DECODER_AHEAD_MS=100"};
    expectSameAsInProcess(rendererArguments({1, 320, 240, 0, 0, 1}, book), quickAhead);
    std::vector<int> pids = decoderPids();
    ASSERT_EQ(pids.size(), 1u);
    processorSecondsOnceIdle(pids[0], 0.5);
    ProcessResult turned = resident(rendererArguments(window, book), quickAhead);
    expectCut(turned, book, window);
    EXPECT_TRUE(turned.output == first.output);
    EXPECT_LT(processorSecondsOnceIdle(pids[0], 0.5), first.seconds / 4);
    EXPECT_EQ(decoderPids(), pids);
    EXPECT_EQ(trace(), std::vector<std::string>(3, "resident"));
}

// A page that fits the heap only alone (on the device: the page shown
// leaves too little room to decode it ahead) is decoded alone when asked
// for, and then served like any other.
TEST_F(ResidentDecoderTest, PageThatFitsOnlyAloneIsDecodedAloneAndServed)
{
    std::string book = detailedColourDocument(folder.path, "two.djvu", {{1000, 1000}, {1300, 1300}});
    const std::vector<std::string> quickAhead = {"DJVU320_DECODER_AHEAD_MS=100"};
    expectSameAsInProcess(rendererArguments({1, 320, 240, 0, 0, 1}, book), quickAhead);
    std::vector<int> pids = decoderPids();
    ASSERT_EQ(pids.size(), 1u);
    processorSecondsOnceIdle(pids[0], 0.5);
    for (int x : {0, 320, 640})
        expectServedAsInProcess({2, 320, 240, x, 500, 1}, book, {1300, 1300, 300}, quickAhead);
    EXPECT_EQ(decoderPids(), pids);
    EXPECT_EQ(trace(), std::vector<std::string>(4, "resident"));
}

// The device names its sockets without a folder, so there no folder is
// looked at and each of these is served.
TEST_F(ResidentDecoderTest, FolderOfWrongKindModeOrOwnerIsRefused)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({1, 150, 101, 0, 0, 2}, book);
    std::filesystem::create_directory(folder / "good");
    chmod((folder / "good").c_str(), 0700);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"open to the group and others", [](const std::string& path) { mkdir(path.c_str(), 0755); chmod(path.c_str(), 0755); }},
        {"owned by another user", [](const std::string& path) { mkdir(path.c_str(), 0700); ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0); }},
        {"a link to a good folder", [this](const std::string& path) { symlink((folder / "good").c_str(), path.c_str()); }},
        {"a file", [](const std::string& path) { writeFile(path, "", 0600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string place = folder / ("refused-" + std::to_string(&c - cases));
        c.make(place);
        std::filesystem::remove(tracePath);
        expectSameAsInProcess(request, {"DJVU320_DECODER_DIR=" + place});
        std::vector<std::string> lines = trace();
        ASSERT_EQ(lines.size(), 1u);
        if (kAbstractNames)
            EXPECT_EQ(lines[0], "resident");
        else
            EXPECT_EQ(lines[0].rfind("in-process: ", 0), 0u) << lines[0];
        EXPECT_EQ(filesEndingIn(place, ".sock").size(), 0u);
        EXPECT_EQ(filesEndingIn(folder / "good", ".sock").size(), 0u);
    }
}

TEST_F(ResidentDecoderTest, DecoderThatCannotStartLeavesTheRendererToDecode)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({3, 160, 120, 0, 0, 4}, book);
    // The lock file's name, as the renderer's own build spells it, from a
    // decoder that ran for the document and was killed; a directory in its
    // place, and no decoder can start beside the socket it left. An abstract
    // name is its own lock: a socket of the test's bound to it, not
    // listening, refuses the renderer and keeps every decoder from binding it.
    EXPECT_EQ(resident(request).exitStatus, 0);
    std::vector<std::string> names = socketNames();
    ASSERT_EQ(names.size(), 1u);
    std::vector<std::string> locks = filesEndingIn(decoders, ".lock");
    ASSERT_EQ(locks.size(), kAbstractNames ? 0u : 1u);
    for (int pid : decoderPids()) {
        kill(pid, SIGKILL);
        ASSERT_TRUE(waitUntilGone(pid, 5));
    }
    int squatter = -1;
    if (kAbstractNames) {
        // The emulator's other threads may hold the socket a moment longer.
        ASSERT_TRUE(waitUntil([&] { return socketCount() == 0; }, 5));
        squatter = socket(AF_UNIX, SOCK_STREAM, 0);
        socklen_t size = 0;
        sockaddr_un address = addressNamed(names[0], size);
        ASSERT_EQ(bind(squatter, reinterpret_cast<sockaddr*>(&address), size), 0) << strerror(errno);
    } else {
        std::filesystem::remove(locks[0]);
        std::filesystem::create_directories(locks[0]);
        chmod(decoders.c_str(), 0700);
    }
    std::filesystem::remove(tracePath);
    expectSameAsInProcess(request);
    if (squatter >= 0)
        close(squatter);
    // A folder so deep that no socket's name fits.
    std::string deep = folder.path;
    while (deep.size() < 120)
        deep += "/deeper";
    std::filesystem::create_directories(deep);
    chmod(deep.c_str(), 0700);
    expectSameAsInProcess(request, {"DJVU320_DECODER_DIR=" + deep});
    EXPECT_EQ(trace(), (std::vector<std::string>{"in-process: no decoder started",
                                                 "in-process: the socket's path is too long"}));
    EXPECT_EQ(decoderPids().size(), 0u);
}

// What a client of another user gets, in a child that has become nobody:
// -1 it could not connect, 0 connected but got no answer, 1 an answer.
int connectAsNobody(const std::string& socketName)
{
    ChildProcess client;
    client.startCopy([&] {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            return 10;
        int link = socket(AF_UNIX, SOCK_STREAM, 0);
        socklen_t size = 0;
        sockaddr_un address = addressNamed(socketName, size);
        if (connect(link, reinterpret_cast<sockaddr*>(&address), size) != 0)
            return errno == EACCES ? 20 : 21;
        DecoderLink::Query query = DecoderLink::toWire(RenderRequest{1, 1, true, 10, 10, 0, 0, ""}, 0, 0);
        // The decoder may have closed the connection before the request is sent.
        if (send(link, &query, sizeof query, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof query))
            return 32;
        DecoderLink::Answer answer;
        return recv(link, &answer, sizeof answer, MSG_WAITALL) > 0 ? 31 : 32;
    });
    client.waitForExit();
    int code = client.exited ? client.exitStatus : -1;
    return code == 20 ? -1 : code == 32 ? 0 : code == 31 ? 1 : 100 + code;
}

TEST_F(ResidentDecoderTest, AnotherUserCannotConnect)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "becoming another user needs root";
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({1, 150, 101, 0, 0, 2}, book);
    expectSameAsInProcess(request);
    std::vector<std::string> sockets = socketNames();
    ASSERT_EQ(sockets.size(), 1u);
    if (kAbstractNames) {
        // Anyone may connect to an abstract name; the decoder, seeing
        // another user at the other end, answers nothing.
        EXPECT_EQ(connectAsNobody(sockets[0]), 0);
    } else {
        // The private folder keeps others out.
        EXPECT_EQ(connectAsNobody(sockets[0]), -1);
        // Opened up, the socket lets them connect, and the decoder, seeing
        // another user at the other end, answers nothing.
        chmod(decoders.c_str(), 0755);
        chmod(sockets[0].c_str(), 0777);
        EXPECT_EQ(connectAsNobody(sockets[0]), 0);
        chmod(decoders.c_str(), 0700);
    }
    // It still serves its own user.
    expectSameAsInProcess(request);
    EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "resident"}));
}

TEST_F(ResidentDecoderTest, ReplacedDocumentGetsADecoderOfItsOwn)
{
    std::string book = multiPageDocument(folder.path);
    std::string single = singlePageDocument(folder.path);
    std::string shown = folder / "shown.djvu";
    std::filesystem::copy_file(book, shown);
    std::vector<std::string> request = rendererArguments({1, 100, 67, 10, 10, 2}, shown);
    expectSameAsInProcess(request);
    std::string before = resident(request).output;
    std::vector<int> first = decoderPids();
    ASSERT_EQ(first.size(), 1u);

    // Replaced as an editor or a download would: a new file renamed over it.
    std::string turned = turnedCopy(single, folder.path, 1);
    ASSERT_EQ(rename(turned.c_str(), shown.c_str()), 0);
    expectSameAsInProcess(request);
    EXPECT_FALSE(resident(request).output == before);
    // The first decoder, whose document is gone, ends by itself.
    EXPECT_TRUE(waitUntilGone(first[0], 2));
    std::vector<int> second = decoderPids();
    ASSERT_EQ(second.size(), 1u);
    // Rewritten in place, with other pages.
    writeFile(shown, readFile(book));
    expectSameAsInProcess(rendererArguments({4, 52, 37, 0, 0, 3}, shown));
    EXPECT_TRUE(waitUntilGone(second[0], 2));
    std::vector<std::string> lines = trace();
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), "resident")), lines.size());
    EXPECT_EQ(decoderPids().size(), 1u);
    EXPECT_EQ(socketCount(), 1u);
}

TEST_F(ResidentDecoderTest, TwoReadersAtOnceOnTheSameAndOnDifferentDocuments)
{
    std::string book = multiPageDocument(folder.path);
    std::string other = folder / "other.djvu";
    std::filesystem::copy_file(singlePageDocument(folder.path), other);
    const WindowRequest requests[] = {{1, 150, 101, 0, 0, 2}, {2, 320, 240, 0, 0, 1}, {3, 320, 240, 5, 5, 1},
                                      {2, 320, 240, 300, 900, 1}};
    std::vector<std::pair<std::vector<std::string>, std::string>> expected;
    for (const std::string& document : {book, other})
        for (const WindowRequest& request : requests) {
            std::vector<std::string> arguments =
                rendererArguments(document == book ? request : WindowRequest{1, 100, 67, request.x, request.y, 2},
                                  document);
            expected.push_back({arguments, inProcess(arguments).output});
        }
    // Four reader processes, two on each document, starting at the same
    // moment. Readers 0 and 1 ask once round and end; readers 2 and 3 ask
    // three rounds, then once more after 0 and 1 have ended.
    int gate[2], release[2];
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(release), 0);
    ChildProcess readers[4];
    for (int reader = 0; reader < 4; ++reader) {
        ASSERT_TRUE(readers[reader].startCopy([&] {
            close(gate[1]);
            close(release[1]);
            char byte;
            if (read(gate[0], &byte, 1) != 0)
                return 100;
            int wrong = 0;
            auto round = [&] {
                for (size_t i = 0; i < 4; ++i) {
                    const auto& [arguments, bytes] = expected[(reader % 2) * 4 + (i + reader) % 4];
                    ProcessResult result = resident(arguments);
                    wrong += result.exitStatus != 0 || result.output != bytes;
                }
            };
            for (int rounds = reader < 2 ? 1 : 3; rounds > 0; --rounds)
                round();
            if (reader >= 2) {
                if (read(release[0], &byte, 1) != 0)
                    return 101;
                round();
            }
            return wrong;
        }));
    }
    close(gate[0]);
    close(release[0]);
    close(gate[1]);
    auto ended = [](ChildProcess& child) {
        child.waitForExit();
        return child.exited ? child.exitStatus : -1;
    };
    EXPECT_EQ(ended(readers[0]), 0);
    EXPECT_EQ(ended(readers[1]), 0);
    // One decoder a document, still there for the readers left.
    EXPECT_EQ(decoderPids().size(), 2u);
    close(release[1]);
    EXPECT_EQ(ended(readers[2]), 0);
    EXPECT_EQ(ended(readers[3]), 0);
    std::vector<std::string> lines = trace();
    EXPECT_EQ(lines.size(), 40u);
    EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), "resident")), lines.size());
    // With every reader gone, both decoders end.
    for (int waited = 0; waited < 2000 && !decoderPids().empty(); waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(decoderPids().size(), 0u);
}

} // namespace

// Stopped (SIGSTOP), the decoder is waited for only briefly, not for the
// whole deadline an honest decode may take: that renderer ends it and
// decodes by itself, and the next starts a fresh decoder instead of
// queueing behind it. Stopped midway through an answer it is ended alike;
// one that runs, however slow, is waited for.
TEST_F(ResidentDecoderTest, AStoppedDecoderIsEndedAtItsFirstRedrawAndReplaced)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({2, 320, 240, 30, 40, 1}, book);
    expectSameAsInProcess(request);
    std::vector<int> stopped = decoderPids();
    ASSERT_EQ(stopped.size(), 1u);
    ASSERT_EQ(kill(stopped[0], SIGSTOP), 0);
    std::string expected = inProcess(request).output;
    for (int redraw = 0; redraw < 20; ++redraw) {
        SCOPED_TRACE(redraw);
        ProcessResult result = resident(request);
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_TRUE(result.output == expected);
    }
    EXPECT_TRUE(waitUntilGone(stopped[0], 2));
    std::vector<std::string> expectedTrace = {"resident", "in-process: the decoder is stopped"};
    expectedTrace.resize(21, "resident");
    EXPECT_EQ(trace(), expectedTrace);

    // A slow answer from a decoder that runs is waited for; stopped while
    // it works on the answer, the decoder is ended. (A decoder stalls as
    // the renderer that started it said.)
    for (int pid : decoderPids()) {
        kill(pid, SIGKILL);
        ASSERT_TRUE(waitUntilGone(pid, 5));
    }
    ASSERT_TRUE(waitUntil([&] { return socketCount() == 0 || !kAbstractNames; }, 5));
    std::filesystem::remove(tracePath);
    const std::vector<std::string> stalling = {"DJVU320_DECODER_STALL_MS=2500"};
    ProcessResult slow = resident(request, stalling);
    EXPECT_TRUE(slow.output == expected);
    std::vector<int> working = decoderPids();
    ASSERT_EQ(working.size(), 1u);
    ProcessResult during;
    std::thread asking([&] { during = resident(request, stalling); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    kill(working[0], SIGSTOP);
    asking.join();
    EXPECT_EQ(during.exitStatus, 0) << during.errors;
    EXPECT_TRUE(during.output == expected);
    EXPECT_TRUE(waitUntilGone(working[0], 2));
    EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "in-process: the decoder is stopped"}));
}

// Sizes whose bytes wrap 32 bits: the decoder refuses them before it
// multiplies, and goes on serving.
TEST_F(ResidentDecoderTest, WindowsWhoseSizeWrapsThirtyTwoBitsAreLeftToTheRenderer)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({1, 100, 80, 0, 0, 3}, book);
    expectSameAsInProcess(request);
    std::vector<std::string> sockets = socketNames();
    ASSERT_EQ(sockets.size(), 1u);
    struct Case {
        int32_t width, height, subsample;
    };
    const Case cases[] = {
        {65535, 21846, 3},      // 3 x 65535 x 21846 = 2^32 + 65534
        {0x55555556, 3, 1},     // 3 x width alone wraps to 2
        {0x7fffffff, 0x7fffffff, 1},
        {-320, 240, 1},
        {320, -240, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        int link = socket(AF_UNIX, SOCK_STREAM, 0);
        socklen_t size = 0;
        sockaddr_un address = addressNamed(sockets[0], size);
        ASSERT_EQ(connect(link, reinterpret_cast<sockaddr*>(&address), size), 0);
        DecoderLink::Query query =
            DecoderLink::toWire(RenderRequest{1, c.subsample, true, c.width, c.height, 0, 0, ""}, getpid(), 0);
        ASSERT_TRUE(DecoderLink::sendAll(link, &query, sizeof query, DecoderLink::now() + 5000));
        DecoderLink::Answer answer;
        ASSERT_TRUE(DecoderLink::receiveAll(link, &answer, sizeof answer, DecoderLink::now() + 20000));
        EXPECT_EQ(answer.outcome, DecoderLink::kFallback);
        EXPECT_EQ(answer.byteCount, 0u);
        close(link);
    }
    expectSameAsInProcess(request);
    EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "resident"}));
    EXPECT_EQ(decoderPids().size(), 1u);
}

// Rewritten in place with the same size and its old modification time put
// back, the document is another to the renderer: its change time moved.
TEST_F(ResidentDecoderTest, ADocumentRewrittenInPlaceIsNeverServedStale)
{
    std::string book = multiPageDocument(folder.path);
    std::string damaged = folder / "damaged.djvu";
    std::filesystem::copy_file(book, damaged);
    scrambleChunk(damaged, "Sjbz", 2);
    std::string shown = folder / "shown.djvu";
    std::filesystem::copy_file(book, shown);
    std::vector<std::string> request = rendererArguments({2, 320, 240, 0, 0, 1}, shown);
    expectSameAsInProcess(request);
    ASSERT_EQ(decoderPids().size(), 1u);

    struct stat old;
    ASSERT_EQ(stat(shown.c_str(), &old), 0);
    std::string bytes = readFile(damaged);
    ASSERT_EQ(static_cast<off_t>(bytes.size()), old.st_size);
    FILE* file = fopen(shown.c_str(), "r+");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    fclose(file);
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, shown.c_str(), times, 0), 0);

    // The damaged page is white with status 2, where the old one had pixels.
    ProcessResult now = inProcess(request);
    EXPECT_EQ(now.exitStatus, 2);
    expectSameAsInProcess(request);
}

// A decoder that cannot listen (here a folder stands where its socket
// goes) removes its lock, and for a while renderers decode by themselves
// without trying to start another.
TEST_F(ResidentDecoderTest, AFailedStartLeavesNoLockAndIsNotRetriedAtEveryRedraw)
{
    if (kAbstractNames)
        GTEST_SKIP() << "the device's decoders have no folder, no lock file and no file in their socket's place";
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({1, 120, 90, 0, 0, 2}, book);
    // The socket's name from a decoder that started (the device's tools name
    // it by what their own stat says), then a folder in its place.
    std::string socketPath = startAndEndADecoder(request);
    ASSERT_NE(socketPath, "");
    ASSERT_EQ(mkdir(socketPath.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((socketPath + "/keep").c_str(), 0700), 0);
    for (int redraw = 0; redraw < 3; ++redraw)
        expectSameAsInProcess(request);
    EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "in-process: no decoder started",
                                                 "in-process: a decoder failed to start moments ago",
                                                 "in-process: a decoder failed to start moments ago"}));
    EXPECT_EQ(filesEndingIn(decoders, ".lock").size(), 0u);
}

// No inode left where the sockets live.
TEST_F(ResidentDecoderTest, AFullSocketFolderCostsOneFailedStartAWhile)
{
    if (kAbstractNames)
        GTEST_SKIP() << "the device's decoders need no folder";
    if (!runningAsRoot())
        GTEST_SKIP() << "mounting a small file system needs root";
    ASSERT_EQ(mkdir(decoders.c_str(), 0700), 0);
    if (system(("mount -t tmpfs -o nr_inodes=64,size=256k,mode=0700 tmpfs '" + decoders + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({1, 120, 90, 0, 0, 2}, book);
    ASSERT_NE(startAndEndADecoder(request), "");
    // The killed decoder's files go only once all its threads have ended:
    // fill until a pass after a pause finds no room left.
    int filler = 0;
    for (int pass = 0; pass < 20; ++pass) {
        int made = 0;
        for (;; ++filler, ++made) {
            int file = open((decoders + "/filler" + std::to_string(filler)).c_str(), O_WRONLY | O_CREAT, 0600);
            if (file < 0)
                break;
            close(file);
        }
        if (pass > 0 && made == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    for (int redraw = 0; redraw < 3; ++redraw)
        expectSameAsInProcess(request);
    std::vector<std::string> lines = trace();
    EXPECT_EQ(lines, (std::vector<std::string>{"resident", "in-process: no decoder started",
                                               "in-process: a decoder failed to start moments ago",
                                               "in-process: a decoder failed to start moments ago"}));
    EXPECT_EQ(filesEndingIn(decoders, ".lock").size(), 0u);
    if (system(("umount '" + decoders + "'").c_str()) != 0)
        ADD_FAILURE() << "could not unmount the small file system";
}

// The trace goes only into a file of this user's own, never through a link.
TEST_F(ResidentDecoderTest, TheTraceFollowsNoLinkAndWritesNoOtherUsersFile)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({1, 120, 90, 0, 0, 2}, book);
    std::string victim = folder / "victim.txt";
    writeFile(victim, "keep\n");
    std::string link = folder / "link.txt";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    ProcessResult result = resident(request, {"DJVU320_DECODER_TRACE=" + link});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(victim), "keep\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    if (runningAsRoot()) {
        std::string theirs = folder / "theirs.txt";
        writeFile(theirs, "theirs\n");
        ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
        resident(request, {"DJVU320_DECODER_TRACE=" + theirs});
        EXPECT_EQ(readFile(theirs), "theirs\n");
    }
}

// A start is told through the decoder's ready pipe: listening, or giving
// way to the decoder of the same document that already listens.
TEST_F(ResidentDecoderTest, AStartSaysWhetherItsDecoderListensOrGaveWay)
{
    // The start is this build's own code; the device's tools name their
    // decoders otherwise and are reached only through their renderer.
    if (kDeviceTools)
        GTEST_SKIP() << "starts a decoder of this build, not of the device's tools";
    std::string book = multiPageDocument(folder.path);
    ASSERT_EQ(mkdir(decoders.c_str(), 0700), 0);
    ResidentDecoder::Setup setup;
    setup.documentPath = book;
    ASSERT_EQ(stat(book.c_str(), &setup.identity), 0);
    setup.key = documentKey(setup.identity, book);
    // This test is the reader the decoder watches. Its stat is read by
    // another process: under the emulator a program reading its own is
    // given one made up by the emulator, without the start time.
    ReaderProcess::Stat self;
    ProcessResult own = runTool({"cat", "/proc/" + std::to_string(getpid()) + "/stat"});
    ASSERT_TRUE(ReaderProcess::parseStat(own.output, self)) << own.output;
    setup.reader = ReaderProcess::running(getpid(), self.startTime);
    setup.settings = DecoderSettings::fromEnvironment();
    setup.settings.folder = decoders;
    setup.toolPath = kRenderer.c_str();
    EXPECT_EQ(ResidentDecoder::start(setup, DecoderLink::now() + 20000), ResidentDecoder::Started::kListening);
    EXPECT_EQ(socketCount(), 1u);
    EXPECT_EQ(decoderPids().size(), 1u);
    EXPECT_EQ(ResidentDecoder::start(setup, DecoderLink::now() + 20000), ResidentDecoder::Started::kGaveWay);
    EXPECT_EQ(decoderPids().size(), 1u);
    // And it serves: the next request is resident, without a start of its own.
    std::vector<std::string> request = rendererArguments({1, 120, 90, 0, 0, 2}, book);
    expectSameAsInProcess(request);
    EXPECT_EQ(trace(), std::vector<std::string>{"resident"});
}

// Named by the trace variable, a FIFO holds the renderer neither while
// nothing reads it nor gets a line while something does.
TEST_F(ResidentDecoderTest, ATraceNamingAFifoNeitherHoldsTheRendererNorGetsALine)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({1, 120, 90, 0, 0, 2}, book);
    std::string expected = inProcess(request).output;
    std::string fifo = folder / "trace.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ProcessOptions options;
    options.environment = {{"DJVU320_DECODER_DIR", decoders}, {"DJVU320_DECODER_TRACE", fifo}};
    options.separateErrors = true;
    options.seconds = 20;
    std::vector<std::string> argv = {kRenderer};
    argv.insert(argv.end(), request.begin(), request.end());
    for (bool read : {false, true}) {
        SCOPED_TRACE(read ? "something reads the FIFO" : "nothing reads the FIFO");
        int reader = read ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        ProcessResult result = runProgram(argv, folder.path, options);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_TRUE(result.output == expected);
        if (reader >= 0) {
            char line[64];
            EXPECT_LE(::read(reader, line, sizeof line), 0) << "a line went into the FIFO";
            close(reader);
        }
        struct stat status;
        ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
    }
}

// Connections of the user's own that send nothing or half a request, as
// many as a listener's queue holds: the next redraw is still served, well
// within a deadline far shorter than what they would cost one after another.
TEST_F(ResidentDecoderTest, SilentAndHalfSentRequestsDelayNoOther)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({2, 320, 240, 30, 40, 1}, book);
    expectSameAsInProcess(request);
    std::vector<std::string> sockets = socketNames();
    ASSERT_EQ(sockets.size(), 1u);
    std::vector<int> silent;
    for (int i = 0; i < 16; ++i) {
        int link = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(link, 0);
        socklen_t size = 0;
        sockaddr_un address = addressNamed(sockets[0], size);
        ASSERT_EQ(connect(link, reinterpret_cast<sockaddr*>(&address), size), 0) << strerror(errno);
        if (i % 2 == 1) {
            DecoderLink::Query query = DecoderLink::toWire(RenderRequest{2, 1, true, 320, 240, 0, 0, ""}, getpid(), 0);
            ASSERT_TRUE(DecoderLink::sendAll(link, &query, sizeof query / 2, DecoderLink::now() + 5000));
        }
        silent.push_back(link);
    }
    for (int redraw = 0; redraw < 3; ++redraw)
        expectSameAsInProcess(request, {"DJVU320_DECODER_WAIT_MS=5000"});
    for (int link : silent)
        close(link);
    EXPECT_EQ(trace(), std::vector<std::string>(4, "resident"));
    EXPECT_EQ(decoderPids().size(), 1u);
}

// Another user made the default folder in /tmp first (it is theirs, open to
// all): the renderer of a user without a private runtime folder still
// reaches its decoder, through a private folder of its own beside it that
// every later renderer finds, and the squatted folder gets nothing.
TEST_F(ResidentDecoderTest, ASquattedDefaultFolderDoesNotKeepTheDecoderOff)
{
    if (kAbstractNames)
        GTEST_SKIP() << "the device's decoders need no folder";
    if (!runningAsRoot())
        GTEST_SKIP() << "a folder of another user and a renderer of a third need root";
    // qemu-user hands a 32-bit program only the first entries of a large
    // ext4 folder such as /tmp (their offsets need 64 bits), where a 32-bit
    // kernel gives offsets that fit.
    if (RUNS_UNDER_EMULATOR)
        GTEST_SKIP() << "under the emulator a 32-bit program cannot read all of /tmp";
    // A user of its own, so that no other test's default folder is touched.
    constexpr uid_t kReaderUser = 4242;
    const std::string squatted = "/tmp/djvu320-" + std::to_string(kReaderUser);
    auto besides = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
            if (namedBeside(squatted, entry.path().filename().string()))
                found.push_back(entry.path().string());
        return found;
    };
    auto clear = [&] {
        for (const std::string& beside : besides()) {
            for (const std::string& lock : filesEndingIn(beside, ".lock"))
                if (int pid = atoi(readFile(lock).c_str()); pid > 0)
                    kill(pid, SIGKILL);
            std::filesystem::remove_all(beside);
        }
        std::filesystem::remove_all(squatted);
    };
    clear();
    ASSERT_EQ(mkdir(squatted.c_str(), 0777), 0);
    chmod(squatted.c_str(), 0777);
    ASSERT_EQ(chown(squatted.c_str(), kNobody, kNobody), 0);

    std::string book = multiPageDocument(folder.path);
    chmod(folder.path.c_str(), 0755);
    chmod(book.c_str(), 0644);
    std::vector<std::string> request = rendererArguments({2, 320, 240, 10, 20, 1}, book);
    std::string expected = inProcess(request).output;
    std::string theirs = folder / "reader";
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), kReaderUser, kReaderUser), 0);
    std::string trace = theirs + "/trace.txt";
    // The tools where that user can reach them: the build may lie in a
    // folder of root's alone.
    const std::string tools = folder / "tools";
    std::filesystem::copy(std::filesystem::path(kRenderer).parent_path(), tools,
                          std::filesystem::copy_options::recursive);
    chmod(tools.c_str(), 0755);
    ChildProcess copy;
    ASSERT_TRUE(copy.startCopy([&] {
        if (setgroups(0, nullptr) != 0 || setgid(kReaderUser) != 0 || setuid(kReaderUser) != 0)
            return 10;
        unsetenv("DJVU320_DECODER_DIR");
        unsetenv("XDG_RUNTIME_DIR");
        std::string outcomes;
        for (int redraw = 0; redraw < 3; ++redraw) {
            std::vector<std::string> argv = {tools + "/ddjvu"};
            argv.insert(argv.end(), request.begin(), request.end());
            ProcessResult result = runChild(argv, theirs, {"DJVU320_DECODER_TRACE=" + trace});
            outcomes += std::to_string(result.exitStatus) + (result.output == expected ? " same\n" : " other\n");
        }
        writeFile(theirs + "/results", outcomes);
        return 0;
    }));
    ASSERT_TRUE(copy.waitForExit(120));
    ASSERT_TRUE(copy.exited);
    ASSERT_EQ(copy.exitStatus, 0);
    EXPECT_EQ(readFile(theirs + "/results"), "0 same\n0 same\n0 same\n");
    EXPECT_EQ(splitLines(readFile(trace)), std::vector<std::string>(3, "resident"));
    std::vector<std::string> found = besides();
    ASSERT_EQ(found.size(), 1u);
    struct stat status;
    ASSERT_EQ(lstat(found[0].c_str(), &status), 0);
    EXPECT_TRUE(folderIsPrivate(status, kReaderUser));
    EXPECT_EQ(filesEndingIn(found[0], ".sock").size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(squatted));
    clear();
}

// A process that holds a decoder's lock and never listens: the user's own
// is ended and a decoder starts in the same redraw; another user's is left,
// and renderers back off from starting for a while, as after a failed start.
TEST_F(ResidentDecoderTest, ALockHolderThatNeverListensIsAFailedStart)
{
    if (kAbstractNames)
        GTEST_SKIP() << "the device's decoders have no lock file";
    std::string book = multiPageDocument(folder.path);
    std::vector<std::string> request = rendererArguments({1, 120, 90, 0, 0, 2}, book);
    std::string socketPath = startAndEndADecoder(request);
    ASSERT_NE(socketPath, "");
    std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
    for (bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "the user's own holder" : "another user's holder");
        if (!ours && !runningAsRoot())
            GTEST_SKIP() << "a holder of another user needs root";
        std::filesystem::remove(tracePath);
        std::filesystem::remove(decoders + "/start-failed");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        ChildProcess holder;
        ASSERT_TRUE(holder.startCopy([&] {
            close(ready[0]);
            int lock = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
            struct flock whole;
            memset(&whole, 0, sizeof whole);
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (lock < 0 || fcntl(lock, F_SETLK, &whole) != 0)
                return 10;
            if (!ours && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
                return 11;
            if (write(ready[1], "h", 1) != 1)
                return 12;
            for (;;)
                pause();
        }));
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        for (int redraw = 0; redraw < 2; ++redraw)
            expectSameAsInProcess(request);
        if (ours) {
            EXPECT_TRUE(holder.waitForExit(5)) << "the holder was not ended";
            EXPECT_FALSE(holder.exited);
            EXPECT_EQ(trace(), (std::vector<std::string>{"resident", "resident"}));
            EXPECT_EQ(decoderPids().size(), 1u);
            for (int pid : decoderPids()) {
                kill(pid, SIGKILL);
                ASSERT_TRUE(waitUntilGone(pid, 5));
            }
            for (const char* ending : {".sock", ".lock"})
                for (const std::string& left : filesEndingIn(decoders, ending))
                    unlink(left.c_str());
        } else {
            EXPECT_TRUE(holder.running()) << "another user's holder was ended";
            EXPECT_EQ(trace(), (std::vector<std::string>{"in-process: no decoder started",
                                                         "in-process: a decoder failed to start moments ago"}));
            holder.stop(1);
        }
    }
}

// Whole windows of one origin and other sizes, on a page whose rows depend
// on the rectangle rendered, with the decoder's work ahead between them:
// each is the tool's own, and once the reader pauses the decoder falls idle.
TEST_F(ResidentDecoderTest, WindowsOfOneOriginAndOtherSizesAreServedAndTheWorkAheadEnds)
{
    std::string book = multiPageDocument(folder.path);
    std::vector<int> pids;
    for (int height : {10, 20, 30, 40, 50, 60, 10}) {
        SCOPED_TRACE(height);
        expectSameAsInProcess(rendererArguments({3, 100, height, 0, 0, 1}, book));
        if (pids.empty())
            pids = decoderPids();
        // Past the decoder's wait before it works ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(decoderPids(), pids);
    // Idle, it uses next to no processor time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    double before = processorSeconds(pids[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(processorSeconds(pids[0]) - before, 0.5) << "the work ahead does not end";
    EXPECT_EQ(trace(), std::vector<std::string>(7, "resident"));
}
