// The renderer with its resident decoder: what one redraw costs once the
// decoder holds the document, beside the renderer decoding by itself. On the
// host: a scroll's redraw (popen of the renderer to the last row, as the
// viewer reads it) over every coarse window of a page, each beside
// DjVuLibre's ddjvu on the same window, a scroll while the next page is
// decoded ahead, and the decoder's peak memory after 20 page turns. Given
// the device build, the emulator and the instruction-counting plugin: the
// ARM instructions of each redraw (the renderer's whole run plus the
// decoder's share between its marks for that request) over sweeps of the
// windows a reader reaches by presses, as the worst window and the median;
// the decoder's heap peak after a long run of presses; and how long a press
// waits behind a decode ahead.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <sched.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "bench/bench.h"
#include "display/screen_geometry.h"
#include "protocol/decoder_link.h"
#include "viewer/page_view.h"
#include "tools/coarser_page.h"
#include "tools/decoder_marks.h"
#include "tools/failed_pages.h"
#include "tools/mapped_file.h"
#include "tools/decoder_settings.h"
#include "platform/gp2x_system/heap_budget.h"
#include "tests/gp2x/device_board.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

// Both builds' peaks, one figure: the host's as its kernel counts it, the
// device build's as its heap grew.
const char* const kDecoderPeakFigure =
    "Resident decoder peak memory, MB (host build: VmHWM; device build: its heap's peak, the threads' stacks in it "
    "| its budget for decoded pages)";
// A ratio of scroll times stands on at least this many pairs.
constexpr size_t kLeastPairs = 9;

// A folder of its own for each group of decoders, so each group starts fresh.
std::string decoderFolder(const std::string& name)
{
    return fs::current_path().string() + "/decoders-" + name;
}

// The renderer as the viewer runs it.
double redrawMilliseconds(const RenderRequest& request)
{
    return popenMilliseconds(request.commandLine(), request.byteCount());
}

void hostRows(Bench& bench, const std::string& label, const std::string& document, int densePage)
{
    setenv("DJVU320_DECODER_DIR", decoderFolder("host").c_str(), 1);
    // A scroll that arrives while the decoder decodes the next page ahead,
    // beside one that finds it idle: on Linux the library decodes in a
    // thread of its own, at the lowest priority, and the request is served
    // at once.
    Samples during, idle;
    for (int round = 0; round < bench.repeat; ++round) {
        int page = 2 + round % 2 * 2;
        redrawMilliseconds(bench.window(document, page, 1, 0, 0));
        pause(1000);
        redrawMilliseconds(bench.window(document, page + 1, 1, 0, 0)); // forward: the page after it comes next
        pause(310);                                                    // the decode ahead has just started
        during.add(redrawMilliseconds(bench.window(document, page + 1, 1, 0, kCoarseVerticalStep)));
        pause(1000);
        idle.add(redrawMilliseconds(bench.window(document, page + 1, 1, 0, 0)));
    }
    bench.rows.push_back(comparedRow("Scroll while the next page decodes ahead, ms (decoding ahead | decoder idle)",
                                     label + ", s1 on pages 3 and 5, the page after decoding", during, idle, 3));
    endDecoders(decoderFolder("host"));

    // Peak memory after 20 page turns through the densest part.
    setenv("DJVU320_DECODER_DIR", decoderFolder("memory").c_str(), 1);
    int pages = static_cast<int>(bench.pageSizes(document).size());
    int first = std::max(1, densePage - 10);
    for (int page = first; page < first + 21 && page <= pages; ++page) {
        redrawMilliseconds(bench.window(document, page, 1, 0, 0));
        pause(100);
    }
    redrawMilliseconds(bench.window(document, densePage, 1, 0, 0));
    pause(1000);
    long peak = -1;
    for (int pid : decoderPids(decoderFolder("memory")))
        for (const std::string& line : splitLines(readFile("/proc/" + std::to_string(pid) + "/status")))
            if (line.rfind("VmHWM:", 0) == 0)
                peak = atol(line.c_str() + 6);
    endDecoders(decoderFolder("memory"));
    if (peak < 0)
        fail("no decoder to measure");
    bench.rows.push_back({kDecoderPeakFigure,
                          label + ", pages " + std::to_string(first) + " to " + std::to_string(first + 20) +
                              ", then page " + std::to_string(densePage) + ", s1",
                          numberText(peak / 1024.0, 1), "", numberText(kDecodedPageBudget / 1048576.0, 1), "", "",
                          "<= 8", verdictText(peak <= 8 * 1024, numberText(peak / 1024.0 - 8, 1))});
}

// A connection to the decoder's socket in `folder` that sends `bytes` of
// a request and no more; -1 when there is no decoder.
int silentConnection(const std::string& folder, size_t bytes)
{
    std::vector<std::string> sockets;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".sock")
            sockets.push_back(entry.path().string());
    if (sockets.size() != 1)
        return -1;
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", sockets[0].c_str());
    int link = socket(AF_UNIX, SOCK_STREAM, 0);
    if (link < 0 || connect(link, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (link >= 0)
            close(link);
        return -1;
    }
    DecoderLink::Query query;
    if (bytes > 0 && send(link, &query, std::min(bytes, sizeof query), MSG_NOSIGNAL) < 0) {
    }
    return link;
}

// Every mark ("insncount: mark K thread T N total M") in `counts`, in
// order, with its total.
std::vector<std::pair<int, double>> allMarks(const std::string& counts)
{
    std::vector<std::pair<int, double>> found;
    for (const std::string& line : splitLines(readFile(counts))) {
        int which = 0;
        unsigned thread = 0;
        unsigned long long own = 0, total = 0;
        if (sscanf(line.c_str(), "insncount: mark %d thread %u %llu total %llu", &which, &thread, &own, &total) == 4)
            found.push_back({which, static_cast<double>(total)});
    }
    return found;
}

// The heap peaks the decoder marked in `counts`, KiB, in order.
std::vector<long> heapPeaks(const std::string& counts)
{
    std::vector<long> peaks;
    for (const std::pair<int, double>& mark : allMarks(counts))
        if (DecoderMarks::heapPeakKib(mark.first) >= 0)
            peaks.push_back(DecoderMarks::heapPeakKib(mark.first));
    return peaks;
}

// One request as the decoder marked it: the totals at its arrival (the
// signal's mark when it came during a decode ahead, else its accept), its
// accept and its answer.
struct MarkedRequest {
    double arrival = 0, start = 0, end = 0;
    bool duringAhead = false; // a page's decode ahead
    bool duringRows = false;  // a strip of rows rendered ahead
};

// The requests of `counts` that the decoder has answered, in order.
std::vector<MarkedRequest> markedRequests(const std::string& counts)
{
    std::vector<MarkedRequest> requests;
    MarkedRequest next;
    bool signalled = false;
    for (auto [which, total] : allMarks(counts)) {
        if ((which == DecoderMarks::kArrival || which == DecoderMarks::kArrivalDuringRows) && !signalled) {
            next.arrival = total;
            next.duringAhead = which == DecoderMarks::kArrival;
            next.duringRows = which == DecoderMarks::kArrivalDuringRows;
            signalled = true;
        } else if (which == DecoderMarks::kRequestStart) {
            next.start = total;
            if (!signalled)
                next.arrival = total;
        } else if (which == DecoderMarks::kRequestEnd) {
            next.end = total;
            requests.push_back(next);
            next = MarkedRequest();
            signalled = false;
        }
    }
    return requests;
}

// The device has one processor: the renderer, its decoder and the decoder's
// worker ahead share it, the worker at the lowest priority. Under the
// emulator they share one of this machine's, the last this process may use.
std::vector<std::string> oneProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return {};
    // By its full path: some runs start their command without a PATH search.
    std::string taskset = programPath("taskset");
    if (taskset.empty())
        fail("no taskset, which puts the device's programs on one processor");
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &allowed))
            return {taskset, "-c", std::to_string(cpu)};
    return {};
}

// One renderer run of the device build under the emulator with the
// instruction counter, on the device's one processor; its own total, and in
// `counts` the file its marks and any decoder it started write to.
double countedRun(Bench& bench, const DeviceCounting& counting, const RenderRequest& request,
                  const std::map<std::string, std::string>& environment, std::string* counts,
                  bool whiteAllowed = false)
{
    static int runs = 0;
    *counts = "counts-" + std::to_string(runs++) + ".txt";
    std::vector<std::string> command = rendererCommand(request, counting.tools + "/ddjvu");
    command.insert(command.begin(), {counting.emulator, "-plugin", counting.plugin + ",out=" + *counts});
    std::vector<std::string> processor = oneProcessor();
    command.insert(command.begin(), processor.begin(), processor.end());
    if (!whiteAllowed) {
        bench.run(command, environment);
    } else {
        // A page delivered white ends with status 2, and still delivers a window.
        std::vector<std::string> variables;
        for (const auto& [name, value] : environment)
            variables.push_back(name + "=" + value);
        ProcessResult result = runChild(command, ".", variables);
        if (!result.exited || (result.exitStatus != 0 && result.exitStatus != 2))
            fail("the renderer failed: " + result.errors);
    }
    // The renderer's own total is the last line its process wrote.
    double total = -1;
    for (const std::string& line : splitLines(readFile(*counts)))
        if (line.rfind("insncount: total ", 0) == 0)
            total = atof(line.c_str() + 17);
    if (total < 0)
        fail("no instruction count in " + *counts);
    return total;
}

// The device's instructions a second (an ARM920T at 200 MHz: 120 to 160 M).
constexpr double kDeviceInstructionsPerSecond = 150e6;

// Instructions a second the emulator runs on the session's one processor:
// measured once, on a render long enough (the whole page at s2) that the
// emulator's start and its translation of the code count little.
double emulatedRate(Bench& bench, const DeviceCounting& counting, const std::string& document, int page)
{
    static double rate = 0;
    if (rate > 0)
        return rate;
    RenderRequest whole = bench.window(document, page, 2, 0, 0);
    whole.hasWindow = false;
    std::vector<std::string> command = rendererCommand(whole, counting.tools + "/ddjvu");
    command.insert(command.begin(), {counting.emulator, "-plugin", counting.plugin + ",out=rate-counts.txt"});
    std::vector<std::string> processor = oneProcessor();
    command.insert(command.begin(), processor.begin(), processor.end());
    double start = monotonicSeconds();
    bench.run(command, {{"DJVU320_DECODER", "off"}});
    double seconds = monotonicSeconds() - start;
    double total = -1;
    for (const std::string& line : splitLines(readFile("rate-counts.txt")))
        if (line.rfind("insncount: total ", 0) == 0)
            total = atof(line.c_str() + 17);
    if (total <= 0 || seconds <= 0)
        fail("the emulator's speed could not be measured");
    rate = total / seconds;
    return rate;
}

// A pause of `deviceMilliseconds` on the device, as long under the emulator:
// what the device runs in it, the emulator runs in this much time.
int emulatedMilliseconds(int deviceMilliseconds, double rate)
{
    return static_cast<int>(deviceMilliseconds * kDeviceInstructionsPerSecond / rate + 0.5);
}

// A reader's presses, one renderer run each, served by one resident decoder
// of the device build: what each press costs is the renderer's whole run
// plus the decoder's instructions between the marks of that request.
struct DeviceSession {
    Bench& bench;
    const DeviceCounting& counting;
    std::map<std::string, std::string> environment;
    std::string decoderCounts; // the run that started the decoder
    size_t requestsSeen = 0;
    bool lastCameDuringRows = false; // the last press arrived while rows ahead rendered
    bool whiteAllowed = false;       // a page delivered white (status 2) counts too

    // The press that shows `request`; then `idle` ms without one. The
    // decoder's share counts from the request's arrival, so a wait behind
    // work done ahead counts too.
    double press(const RenderRequest& request, int idle)
    {
        std::string counts;
        double client = countedRun(bench, counting, request, environment, &counts, whiteAllowed);
        if (decoderCounts.empty())
            decoderCounts = counts;
        // The decoder marks the request's end just after its answer.
        std::vector<MarkedRequest> all = markedRequests(decoderCounts);
        for (int waited = 0; all.size() < requestsSeen + 1 && waited < 10000; waited += 5) {
            pause(5);
            all = markedRequests(decoderCounts);
        }
        if (all.size() < requestsSeen + 1 || all[requestsSeen].start == 0)
            fail("the decoder did not mark request " + std::to_string(requestsSeen + 1));
        double decoder = all[requestsSeen].end - all[requestsSeen].arrival;
        lastCameDuringRows = all[requestsSeen].duringRows;
        requestsSeen += 1;
        pause(idle);
        return client + decoder;
    }

    // The decoder's heap peak, KiB, as it marked it after its last answer.
    long heapPeakKib() const
    {
        std::vector<long> peaks = heapPeaks(decoderCounts);
        for (int waited = 0; peaks.size() < requestsSeen && waited < 10000; waited += 5) {
            pause(5);
            peaks = heapPeaks(decoderCounts);
        }
        if (peaks.empty() || peaks.size() < requestsSeen)
            fail("the decoder did not mark its heap's peak after each request");
        return peaks.back();
    }
};

// Every coarse window of a page, each one press (down, up or right) from the
// one before: down the first column, up the next, and so on.
std::vector<std::pair<int, int>> serpentine(const std::vector<int>& columns, const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> windows;
    for (size_t column = 0; column < columns.size(); ++column)
        for (size_t row = 0; row < rows.size(); ++row)
            windows.push_back({columns[column], rows[column % 2 == 0 ? row : rows.size() - 1 - row]});
    return windows;
}

// The cost of one kind of press over the windows of a sweep.
struct Sweep {
    std::string name;
    double target; // millions, for the worst window; 0: none
    std::vector<double> counts;
    std::vector<RenderRequest> windows;
    std::vector<std::string> places;

    Sweep(std::string name, double target) : name(std::move(name)), target(target) {}
    void add(const RenderRequest& window, const std::string& place, double count)
    {
        counts.push_back(count);
        if (getenv("SWEEP_PRESSES") != nullptr)
            fprintf(stderr, "PRESS %s | %s | %.2f\n", name.c_str(), place.c_str(), count);
        windows.push_back(window);
        places.push_back(place);
    }
    size_t worst() const { return std::max_element(counts.begin(), counts.end()) - counts.begin(); }
};

std::string place(int across, int down)
{
    return "x " + std::to_string(across) + ", y " + std::to_string(down);
}

// A scroll's redraw on the host over every coarse window of `page` at s1, a
// reader's presses in turn (down the first column, up the next, ...), each
// followed by DjVuLibre's ddjvu on the same window: the ratio of each pair,
// as their median with the quartiles and the range. The sweep goes round
// again until it has kLeastPairs pairs.
void hostScrollSweep(Bench& bench, const std::string& label, const std::string& document, int page,
                     const std::string& kind)
{
    auto [width, height] = bench.pageSizes(document).at(static_cast<size_t>(page - 1));
    std::vector<std::pair<int, int>> windows = serpentine(coarseOffsets(width, kScreenWidth, kCoarseHorizontalStep),
                                                          coarseOffsets(height, kScreenHeight, kCoarseVerticalStep));
    // A decoder of its own for each sweep: the one before may still be ending.
    const std::string folder = decoderFolder("host-sweep-" + kind);
    setenv("DJVU320_DECODER_DIR", folder.c_str(), 1);
    const std::string trace = "trace-host-sweep-" + kind + ".txt";
    setenv("DJVU320_DECODER_TRACE", trace.c_str(), 1);
    // The page opens one row down, so that every window is reached by a press;
    // then the decoder has the page and decodes the next one ahead.
    redrawMilliseconds(bench.window(document, page, 1, 0, kCoarseVerticalStep));
    pause(1000);
    Samples ours, theirs, ratios;
    while (ratios.values.size() < std::max(kLeastPairs, windows.size()))
        for (auto [across, down] : windows) {
            RenderRequest request = bench.window(document, page, 1, across, down);
            ours.add(redrawMilliseconds(request));
            theirs.add(bench.run(ddjvuCommand(request)).seconds * 1000);
            ratios.add(ours.values.back() / theirs.values.back());
        }
    endDecoders(folder);
    unsetenv("DJVU320_DECODER_TRACE");
    unsetenv("DJVU320_DECODER_DIR");
    // Each of ours must have been the decoder's answer, not a render of the renderer's own.
    for (const std::string& line : splitLines(readFile(trace)))
        if (line != "resident")
            fail("a scroll was not served by the decoder: " + line);
    double ratio = ratios.median();
    bench.rows.push_back(
        {"Scroll with the resident decoder, ms (popen to the last row | ddjvu -format=ppm, same window; ratio: the "
         "median of the pairs' ratios)",
         label + ", page " + std::to_string(page) + " (" + kind + "), s1, every coarse window (" +
             std::to_string(ratios.values.size()) + " pairs; their ratios' quartiles " +
             numberText(ratios.quantile(0.25), 3) + "-" + numberText(ratios.quantile(0.75), 3) + ", range " +
             numberText(ratios.min(), 3) + "-" + numberText(ratios.max(), 3) + ")",
         medianText(ours), rangeText(ours), medianText(theirs), rangeText(theirs), numberText(ratio, 3), "<= 0.1",
         verdictText(ratio <= 0.1, numberText(ratio - 0.1, 3))});
}

} // namespace

// The device build's decoder after a long run of presses on the densest
// pages: 20 page turns through them at s1, coarse scrolls to every window of
// the densest page at s1 and at s2, zoom steps from s1 to s12 and back in
// its middle, then a press after an idle pause, so that what it decoded
// ahead counts too. Its figure is the heap's peak the decoder marks after
// each answer (tools/decoder_marks.h): the break's furthest extent, which
// holds every block it allocated, the library threads' stacks among them.
// Outside it: the main thread's stack and the program's own data (about
// 40 KB).
void deviceMemoryRow(Bench& bench, const std::string& label, const std::string& document, int densePage,
                     const DeviceCounting& counting)
{
    auto [width, height] = bench.pageSizes(document).at(static_cast<size_t>(densePage - 1));
    auto at = [&](int page, int subsample, int across, int down) {
        return bench.window(document, page, subsample, across, down);
    };
    DeviceSession session{bench,
                          counting,
                          {{"DJVU320_DECODER_AHEAD_MS", "300"},
                           {"DJVU320_DECODER_DIR", decoderFolder("device-memory")},
                           {"DJVU320_DECODER_IDLE", "60"},
                           {"DJVU320_DECODER_MARKS", "1"}},
                          {}};
    // A pause past the decoder's wait before it decodes ahead, and its decode.
    constexpr int kTurnPause = 500, kIdlePause = 1500;
    int pages = static_cast<int>(bench.pageSizes(document).size());
    int first = std::max(1, densePage - 10), last = std::min(pages, first + 20);
    for (int page = first; page <= last; ++page)
        session.press(at(page, 1, 0, 0), kTurnPause);
    for (int subsample : {1, 2}) {
        session.press(at(densePage, subsample, 0, kCoarseVerticalStep), 0);
        for (auto [across, down] : serpentine(coarseOffsets(width / subsample, kScreenWidth, kCoarseHorizontalStep),
                                              coarseOffsets(height / subsample, kScreenHeight, kCoarseVerticalStep)))
            session.press(at(densePage, subsample, across, down), 0);
    }
    // Each zoom step keeps the offsets, clamped to the page at the new
    // subsample, as the view keeps them.
    auto [across, down] = bench.middle(document, densePage, 1);
    auto zoom = [&](int subsample, int idle) {
        across = clampOffset(across, width / subsample, kScreenWidth);
        down = clampOffset(down, height / subsample, kScreenHeight);
        session.press(at(densePage, subsample, across, down), idle);
    };
    for (int subsample = 1; subsample <= kMaxViewerSubsample; ++subsample)
        zoom(subsample, 0);
    for (int subsample = kMaxViewerSubsample - 1; subsample >= 1; --subsample)
        zoom(subsample, subsample == 1 ? kIdlePause : 0);
    session.press(at(densePage, 1, across, clampOffset(down + kCoarseVerticalStep, height, kScreenHeight)), 0);
    long peak = session.heapPeakKib();
    bench.rows.push_back({kDecoderPeakFigure,
                          label + ", device build under the emulator, pages " + std::to_string(first) + " to " +
                              std::to_string(last) + ", every coarse window of page " + std::to_string(densePage) +
                              " at s1 and s2, zoom s1 to s12 and back, then a press after an idle pause (" +
                              std::to_string(session.requestsSeen) + " requests)",
                          numberText(peak / 1024.0, 1), "", numberText(kDecodedPageBudget / 1048576.0, 1), "", "",
                          "<= 8", verdictText(peak <= 8 * 1024, numberText(peak / 1024.0 - 8, 1))});
}

namespace {

void deviceRows(Bench& bench, const std::string& label, const std::string& document, int densePage, int textPage,
                const DeviceCounting& counting)
{
    auto [width, height] = bench.pageSizes(document).at(static_cast<size_t>(densePage - 1));
    auto at = [&](int page, int subsample, int across, int down) {
        return bench.window(document, page, subsample, across, down);
    };
    // A zoom keeps the view's offsets, clamped to the page at the new subsample.
    auto zoomedTo = [&](int subsample, int across, int down) {
        return at(densePage, subsample, clampOffset(across, width / subsample, kScreenWidth),
                  clampOffset(down, height / subsample, kScreenHeight));
    };
    auto columnsAt = [&](int subsample) { return coarseOffsets(width / subsample, kScreenWidth, kCoarseHorizontalStep); };
    auto rowsAt = [&](int subsample) { return coarseOffsets(height / subsample, kScreenHeight, kCoarseVerticalStep); };
    const int middle = bench.middle(document, densePage, 1).first;
    const int bottom = rowsAt(1).back();
    // A pause longer than the decoder's wait before it works ahead (300 ms)
    // and its work; a settle that lets the first decode and the one ahead end.
    constexpr int kIdlePause = 1500, kSettle = 6000;
    // A brisk reader's pace: some 20 M instructions of the device between
    // presses, whatever this machine's emulator makes of them.
    constexpr int kPressGap = 150;
    const double rate = emulatedRate(bench, counting, document, densePage);
    const int gapHere = emulatedMilliseconds(kPressGap, rate);
    std::string dense = "page " + std::to_string(densePage) + " (densest)";
    std::string text = "page " + std::to_string(textPage) + " (text)";
    auto [textWidth, textHeight] = bench.pageSizes(document).at(static_cast<size_t>(textPage - 1));
    std::vector<int> textColumns = coarseOffsets(textWidth, kScreenWidth, kCoarseHorizontalStep);
    std::vector<int> textRows = coarseOffsets(textHeight, kScreenHeight, kCoarseVerticalStep);
    int textMiddle = bench.middle(document, textPage, 1).first;
    Sweep paused{"scroll, coarse, " + dense + ", s1, the middle column's windows, each after an idle pause", 2},
        turn{"page turn decoded ahead, " + dense + " to " + std::to_string(densePage + 1) +
                 ", s1, from the bottom of each column after an idle pause",
             3},
        textPaused{"scroll, coarse, " + text + ", s1, the middle column's windows, each after an idle pause", 1},
        cold{"page turn not decoded ahead (decoding ahead off), " + dense + " to " + std::to_string(densePage + 1) +
                 ", s1, from the bottom of the middle column",
             0};
    auto aheadSession = [&](const std::string& folder) {
        return DeviceSession{bench,
                             counting,
                             {{"DJVU320_DECODER_AHEAD_MS", "300"},
                              {"DJVU320_DECODER_DIR", decoderFolder(folder)},
                              {"DJVU320_DECODER_IDLE", "60"},
                              {"DJVU320_DECODER_MARKS", "1"}},
                             {}};
    };

    // The sweeps of presses one after another, each in a session of its
    // own: `gap` ms between the answer to a press and the next press (0:
    // back to back). Their targets hold at a reader's pace.
    auto unpausedSweeps = [&](int gap) {
        DeviceSession session = aheadSession(gap == 0 ? "device-back-to-back" : "device-at-gap");
        Sweep coarse{"scroll, coarse, " + dense + ", s1, every coarse window", 2},
            fine{"scroll, fine (10 rows down), " + dense + ", s1, from each coarse row of the middle column", 1},
            second{"scroll, coarse, " + dense + ", s2, every coarse window", 2},
            zoomIn{"zoom s1 to s2 (one press, offsets kept), " + dense + ", from every coarse window at s1", 15},
            zoomFar{"zoom s4 to s12 (each of the eight presses, offsets kept), " + dense +
                        ", from every coarse window at s4",
                    20},
            textCoarse{"scroll, coarse, " + text + ", s1, every coarse window", 2};
        // The page opens one row down, so that every window is reached by a press.
        session.press(at(densePage, 1, 0, kCoarseVerticalStep), kSettle);
        for (auto [across, down] : serpentine(columnsAt(1), rowsAt(1)))
            coarse.add(at(densePage, 1, across, down), place(across, down),
                       session.press(at(densePage, 1, across, down), gap));
        for (int down : rowsAt(1)) {
            session.press(at(densePage, 1, middle, down), gap);
            int next = clampOffset(down + kFineStep, height, kScreenHeight);
            if (next != down)
                fine.add(at(densePage, 1, middle, next), place(middle, next),
                         session.press(at(densePage, 1, middle, next), gap));
        }
        for (auto [across, down] : serpentine(columnsAt(1), rowsAt(1))) {
            session.press(at(densePage, 1, across, down), gap);
            RenderRequest zoomed = zoomedTo(2, across, down);
            zoomIn.add(zoomed, "from " + place(across, down), session.press(zoomed, gap));
        }
        // From one row down at s2 too, so that the first window is also reached by a press.
        session.press(at(densePage, 2, 0, kCoarseVerticalStep), gap);
        for (auto [across, down] : serpentine(columnsAt(2), rowsAt(2)))
            second.add(at(densePage, 2, across, down), place(across, down),
                       session.press(at(densePage, 2, across, down), gap));
        for (auto [across, down] : serpentine(columnsAt(4), rowsAt(4))) {
            session.press(at(densePage, 4, across, down), gap);
            for (int subsample = 5; subsample <= 12; ++subsample) {
                RenderRequest zoomed = zoomedTo(subsample, across, down);
                zoomFar.add(zoomed,
                            "s" + std::to_string(subsample - 1) + " to s" + std::to_string(subsample) + " from " +
                                place(across, down),
                            session.press(zoomed, gap));
            }
        }
        session.press(at(textPage, 1, 0, kCoarseVerticalStep), kSettle);
        for (auto [across, down] : serpentine(textColumns, textRows))
            textCoarse.add(at(textPage, 1, across, down), place(across, down),
                           session.press(at(textPage, 1, across, down), gap));
        return std::vector<Sweep>{coarse, fine, second, zoomIn, zoomFar, textCoarse};
    };
    std::vector<Sweep> backToBack = unpausedSweeps(0), atGap = unpausedSweeps(gapHere);

    DeviceSession session = aheadSession("device-ahead");
    session.press(at(densePage, 1, middle, 0), kSettle);
    for (int down : rowsAt(1)) {
        if (down > 0)
            paused.add(at(densePage, 1, middle, down), place(middle, down),
                       session.press(at(densePage, 1, middle, down), kIdlePause));
    }
    for (int across : columnsAt(1)) {
        session.press(at(densePage, 1, across, bottom), kIdlePause);
        turn.add(at(densePage + 1, 1, across, 0), "from " + place(across, bottom),
                 session.press(at(densePage + 1, 1, across, 0), kIdlePause));
    }
    session.press(at(textPage, 1, textMiddle, 0), kSettle);
    for (int down : textRows)
        if (down > 0)
            textPaused.add(at(textPage, 1, textMiddle, down), place(textMiddle, down),
                           session.press(at(textPage, 1, textMiddle, down), kIdlePause));

    DeviceSession never{bench,
                        counting,
                        {{"DJVU320_DECODER_AHEAD_MS", "0"},
                         {"DJVU320_DECODER_DIR", decoderFolder("device-no-ahead")},
                         {"DJVU320_DECODER_IDLE", "60"},
                         {"DJVU320_DECODER_MARKS", "1"}},
                          {}};
    never.press(at(densePage, 1, middle, bottom), kIdlePause);
    cold.add(at(densePage + 1, 1, middle, 0), "from " + place(middle, bottom), never.press(at(densePage + 1, 1, middle, 0), 0));

    // A coarse scroll that arrives while the decoder renders ahead (its
    // worker starts on the regions right after an answer, and the next
    // renderer takes the processor from it while it starts), beside the
    // same scroll with nothing done ahead. The lags go round 0 to 12 ms,
    // each on windows of their own (every other coarse row of each column),
    // until kLeastDuring presses arrived during the work or kMostTries were
    // made.
    constexpr int kLeastDuring = 5, kMostTries = 40;
    Samples extra, during;
    int arrivedDuring = 0, tries = 0;
    const int lags[] = {0, 2, 4, 6, 8, 10, 12};
    std::vector<std::pair<int, int>> scrolls; // (column, from)
    for (int across : columnsAt(1))
        for (size_t row = 3; row + 1 < rowsAt(1).size(); row += 2)
            scrolls.push_back({across, rowsAt(1)[row]});
    for (size_t i = 0; i < scrolls.size() && tries < kMostTries && arrivedDuring < kLeastDuring; ++i) {
        auto [across, from] = scrolls[i];
        const int to = clampOffset(from + kCoarseVerticalStep, height, kScreenHeight);
        session.press(at(densePage, 1, across, from), lags[tries++ % std::size(lags)]);
        double ahead = session.press(at(densePage, 1, across, to), 0);
        if (!session.lastCameDuringRows)
            continue;
        never.press(at(densePage, 1, across, from), 0);
        double without = never.press(at(densePage, 1, across, to), 0);
        ++arrivedDuring;
        during.add(ahead / 1e6);
        extra.add((ahead - without) / 1e6);
    }
    const std::string figure = "A press during a render ahead, ARM instructions, millions, device build, from its "
                               "arrival to its answer (worst beside the same press with nothing ahead, median | "
                               "median during)";
    if (arrivedDuring == 0) {
        bench.rows.push_back({figure,
                              label + ", none of " + std::to_string(tries) +
                                  " presses arrived while the decoder rendered ahead",
                              "-", "", "", "",
                              "", "<= 1 more", "not measured"});
    } else {
        double worst = extra.max();
        bench.rows.push_back(
            {figure,
             label + ", scroll, coarse, " + dense + ", s1, one coarse step down, pressed 0 to 12 ms after the "
                 "answer, on windows of their own (" + std::to_string(arrivedDuring) + " of " + std::to_string(tries) +
                 " arrived during the work ahead)",
             numberText(worst, 2) + " more", "median " + numberText(extra.median(), 2), numberText(during.median(), 1),
             "", "", "<= 1 more",
             arrivedDuring < kLeastDuring
                 ? "not measured: " + std::to_string(arrivedDuring) + " of the " + std::to_string(kLeastDuring) + " presses"
                 : verdictText(worst <= 1, numberText(worst - 1, 2))});
    }

    const std::string sweepFigure = "ARM instructions per redraw, millions, device build (worst window of the sweep, median | "
                               "in-process on it | back to back, worst and median)";
    auto report = [&](const Sweep& sweep, const Sweep* together) {
        Samples all;
        for (double count : sweep.counts)
            all.add(count / 1e6);
        size_t worst = sweep.worst();
        double highest = all.values[worst];
        // The window that cost most, rendered by the renderer decoding by itself.
        std::string ignored;
        double alone = countedRun(bench, counting, sweep.windows[worst], {{"DJVU320_DECODER", "off"}}, &ignored) / 1e6;
        std::string pace, besideRange;
        if (together != nullptr) {
            Samples close;
            for (double count : together->counts)
                close.add(count / 1e6);
            pace = ", presses " + std::to_string(kPressGap) + " ms of the device apart (" + std::to_string(gapHere) +
                   " ms here, the emulator at " + numberText(rate / 1e6, 0) + " M a second on one processor)";
            besideRange = "back to back " + numberText(close.max(), 1) + ", median " + numberText(close.median(), 1) +
                          " (worst " + together->places[together->worst()] + ")";
        }
        bench.rows.push_back(
            {sweepFigure,
             label + ", " + sweep.name + pace + " (" + std::to_string(all.values.size()) + "; worst " +
                 sweep.places[worst] + ")",
             numberText(highest, 1), "median " + numberText(all.median(), 1), numberText(alone, 1), besideRange,
             numberText(highest / alone, 3), sweep.target > 0 ? "<= " + numberText(sweep.target, 0) : "",
             sweep.target > 0 ? verdictText(highest <= sweep.target, numberText(highest - sweep.target, 1)) : ""});
    };
    for (size_t i = 0; i < atGap.size(); ++i)
        report(atGap[i], &backToBack[i]);
    for (const Sweep* sweep : {&paused, &turn, &textPaused, &cold})
        report(*sweep, nullptr);
}

} // namespace

void deviceSweepRows(Bench& bench, const std::string& label, const std::string& document, int densePage,
                     int textPage, const DeviceCounting& counting)
{
    setenv("DJVU320_DECODER_IDLE", "600", 1);
    deviceRows(bench, label, document, densePage, textPage, counting);
    unsetenv("DJVU320_DECODER_IDLE");
}

void residentRows(Bench& bench, const std::string& label, const std::string& document, int densePage,
                  int textPage, const DeviceCounting& counting)
{
    int pages = static_cast<int>(bench.pageSizes(document).size());
    if (densePage < 1 || densePage >= pages || textPage < 1 || textPage > pages)
        fail("pages out of the document");
    // The decoders must not end idle between steps; each group's end them.
    setenv("DJVU320_DECODER_IDLE", "600", 1);
    if (!counting.tools.empty()) {
        deviceRows(bench, label, document, densePage, textPage, counting);
        deviceMemoryRow(bench, label, document, densePage, counting);
        deviceFailedPageRows(bench, counting);
    }
    hostScrollSweep(bench, label, document, densePage, "densest");
    hostScrollSweep(bench, label, document, textPage, "text");
    hostRows(bench, label, document, densePage);
    decoderFaultRows(bench, label, document, densePage);
    unsetenv("DJVU320_DECODER_IDLE");
    unsetenv("DJVU320_DECODER_DIR");
}

// Faults of the decoder's peers and of the decoder itself, each beside the
// renderer decoding by itself: the first redraw after the decoder was
// stopped (SIGSTOP), which must cost at most a second more; and a redraw
// while 16 connections of the user's own send nothing or half a request,
// which must stay under a second.
void decoderFaultRows(Bench& bench, const std::string& label, const std::string& document, int densePage)
{
    const std::string folder = decoderFolder("faults");
    setenv("DJVU320_DECODER_DIR", folder.c_str(), 1);
    RenderRequest request = bench.window(document, densePage, 1, 0, 0);
    Samples stopped, crowded, alone;
    for (int round = 0; round < bench.repeat; ++round) {
        redrawMilliseconds(request);
        std::vector<int> pids = decoderPids(folder);
        if (pids.size() != 1)
            fail("no decoder to stop");
        std::vector<int> silent;
        for (int i = 0; i < 16; ++i)
            silent.push_back(silentConnection(folder, i % 2 == 0 ? 0 : sizeof(DecoderLink::Query) / 2));
        crowded.add(redrawMilliseconds(request));
        for (int link : silent)
            if (link >= 0)
                close(link);
        kill(pids[0], SIGSTOP);
        stopped.add(redrawMilliseconds(request));
        kill(pids[0], SIGKILL);
        setenv("DJVU320_DECODER", "off", 1);
        alone.add(redrawMilliseconds(request));
        unsetenv("DJVU320_DECODER");
    }
    const std::string where = label + " page " + std::to_string(densePage) + ", s1, top left";
    const char* figure = "A redraw when the decoder or its peers fail, ms (that redraw | decoding by itself)";
    double more = stopped.median() - alone.median();
    bench.rows.push_back({figure, where + ", the decoder stopped (SIGSTOP)", medianText(stopped), rangeText(stopped),
                          medianText(alone), rangeText(alone), "+" + numberText(more, 0), "<= +1000",
                          verdictText(more <= 1000, numberText(more - 1000, 0) + " ms")});
    bench.rows.push_back({figure, where + ", 16 connections sending nothing or half a request", medianText(crowded),
                          rangeText(crowded), medianText(alone), rangeText(alone), "", "< 1000",
                          verdictText(crowded.median() < 1000, numberText(crowded.median() - 1000, 0) + " ms")});
    endDecoders(folder);
}

// At 3 the rows of these pages (backgrounds at a third) are not kept, so
// the decoder has no rows to render ahead and begins the decode ahead at
// once: the presses meet the decode, not a strip of rows.
constexpr int kAheadWaitSubsample = 3;

// How long a request waits when it reaches the device build's decoder just
// as it begins decoding the next page ahead (on the device, in its own loop),
// beside the same request once the decoder is idle; then a page turn to a
// page decoded ahead, beside one with decoding ahead off. Wall time of each
// renderer run under the emulator, on lizard2003-navm.djvu, whose colour
// pages decode slowest; `lags` sweeps the time between an answer and the
// next request around the decoder's 300 ms idle time before it decodes ahead.
// Prints a line for each run and adds the rows.
void deviceAheadWait(Bench& bench, const DeviceCounting& device, const std::string& document, const std::string& lags)
{
    const std::string folder = decoderFolder("device");
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    // The device's decoders have abstract names and no lock files to end
    // them by: each round's folder names a fresh one, and an idle one ends.
    int round = 0;
    auto fresh = [&] { setenv("DJVU320_DECODER_DIR", (folder + "/" + std::to_string(round++)).c_str(), 1); };
    setenv("DJVU320_DECODER_IDLE", "5", 1);
    setenv("DJVU320_DECODER_TRACE", "trace.txt", 1);
    auto render = [&](int page, int across) {
        RenderRequest request{page, kAheadWaitSubsample, true, kScreenWidth, kScreenHeight, across, 0, document};
        std::vector<std::string> command = rendererCommand(request, device.tools + "/ddjvu");
        command.insert(command.begin(), device.emulator);
        return bench.run(command).seconds * 1000;
    };
    Samples during, idle;
    std::istringstream sweep(lags);
    for (double lag; sweep >> lag;) {
        fresh();
        setenv("DJVU320_DECODER_AHEAD_MS", "300", 1);
        render(3, 0);
        pause(1500); // page 4 decodes ahead
        render(4, 0); // forward: page 5 comes next
        pause(static_cast<int>(lag * 1000));
        during.add(render(4, 230)); // arrives as page 5 decodes ahead
        pause(1500);
        idle.add(render(4, 0));
        printf("lag %g s: page 4 while page 5 decodes ahead %.0f ms, decoder idle %.0f ms\n", lag,
               during.values.back(), idle.values.back());
    }
    Samples turns[2];
    const char* aheads[] = {"300", "0"};
    for (int which = 0; which < 2; ++which) {
        fresh();
        setenv("DJVU320_DECODER_AHEAD_MS", aheads[which], 1);
        render(3, 0);
        pause(1000);
        render(4, 0);
        pause(1500);
        turns[which].add(render(5, 0));
        printf("page turn 4 to 5, decoding ahead after %s ms (0: never): %.0f ms\n", aheads[which],
               turns[which].values.back());
    }
    // The decoder's instructions from a request's arrival to its answer, by
    // its marks, beside the same request on an idle decoder. Counted runs
    // are slower, so a lag's request may miss the decode ahead: only those
    // the decoder marked as arriving during it count.
    Samples countedDuring, countedIdle, more;
    if (!device.plugin.empty()) {
        std::istringstream counted(lags);
        for (double lag; counted >> lag;) {
            fresh();
            setenv("DJVU320_DECODER_AHEAD_MS", "300", 1);
            setenv("DJVU320_DECODER_MARKS", "1", 1);
            std::string counts = "ahead-counts-" + std::to_string(round) + ".txt";
            RenderRequest first{3, kAheadWaitSubsample, true, kScreenWidth, kScreenHeight, 0, 0, document};
            std::vector<std::string> command = rendererCommand(first, device.tools + "/ddjvu");
            command.insert(command.begin(), {device.emulator, "-plugin", device.plugin + ",out=" + counts});
            bench.run(command); // starts the decoder, which counts into the same file
            unsetenv("DJVU320_DECODER_MARKS");
            pause(3000);
            render(4, 0);
            pause(static_cast<int>(lag * 1000));
            render(4, 230);
            pause(3000);
            render(4, 0);
            std::vector<MarkedRequest> requests = markedRequests(counts);
            for (int waited = 0; requests.size() < 4 && waited < 10000; waited += 5) {
                pause(5);
                requests = markedRequests(counts);
            }
            if (requests.size() < 4)
                fail("the decoder did not mark four requests in " + counts);
            const MarkedRequest& ahead = requests[2];
            const MarkedRequest& quiet = requests[3];
            double duringCount = (ahead.end - ahead.arrival) / 1e6, idleCount = (quiet.end - quiet.arrival) / 1e6;
            printf("lag %g s, counted: page 4 %s %.2f M from arrival to answer, decoder idle %.2f M\n", lag,
                   ahead.duringAhead ? "while page 5 decodes ahead" : "(after the decode ahead)", duringCount,
                   idleCount);
            if (!ahead.duringAhead || quiet.duringAhead)
                continue;
            countedDuring.add(duringCount);
            countedIdle.add(idleCount);
            more.add(duringCount - idleCount);
        }
    }
    for (const std::string& line : splitLines(readFile("trace.txt")))
        if (line != "resident")
            fail("a request was not served by the decoder: " + line);
    printf("worst: %.0f ms while decoding ahead, %.0f ms idle\n", during.max(), idle.max());
    unsetenv("DJVU320_DECODER_TRACE");
    unsetenv("DJVU320_DECODER_AHEAD_MS");
    unsetenv("DJVU320_DECODER_IDLE");
    unsetenv("DJVU320_DECODER_DIR");
    const std::string figure = "A press during a decode ahead, device build, ms wall under the emulator (worst, "
                               "range | on an idle decoder)";
    TableRow row = comparedRow(figure, "lizard2003-navm.djvu page 4 while page 5 decodes ahead, one run per lag (" +
                                           std::to_string(during.values.size()) + " lags)",
                               during, idle, 2);
    row.value = numberText(during.max(), 0);
    row.beside = numberText(idle.max(), 0);
    row.ratio = numberText(during.max() / idle.max(), 2);
    bench.rows.push_back(row);
    bench.rows.push_back(comparedRow(figure, "lizard2003-navm.djvu page turn 4 to 5 decoded ahead | not decoded ahead",
                                     turns[0], turns[1], 2));
    if (!device.plugin.empty()) {
        const std::string caseName = "lizard2003-navm.djvu page 4 while page 5 decodes ahead (" +
                                     std::to_string(countedDuring.values.size()) + " of the lags arrived during it)";
        const std::string countFigure = "A press during a decode ahead, device build, the decoder's ARM instructions "
                                        "from the request's arrival to its answer, millions (worst, range | on an "
                                        "idle decoder; ratio: worst millions more)";
        if (countedDuring.values.empty()) {
            bench.rows.push_back({countFigure, caseName, "", "", "", "", "", "<= 1 M more",
                                  "missed: no counted press arrived during a decode ahead"});
        } else {
            bench.rows.push_back({countFigure, caseName, numberText(countedDuring.max(), 2), rangeText(countedDuring),
                                  numberText(countedIdle.max(), 2), rangeText(countedIdle), numberText(more.max(), 2),
                                  "<= 1 M more", verdictText(more.max() <= 1, numberText(more.max() - 1, 2))});
        }
    }
}

// The first press after a pause in the reading, on the device build: the
// same coarse scroll down the middle column of the densest page at s1 after
// the usual pause (1.5 s, past the work ahead) and after `pauseSeconds`,
// the decoder at its default settings, so with no time limit of its own;
// beside, the same press with no decoder running, as a decoder that ended
// while the reader paused leaves it. Target: at most twice the usual press.
void devicePauseRow(Bench& bench, const DeviceCounting& counting, const std::string& document, int densePage,
                    int pauseSeconds)
{
    auto at = [&](int down) {
        return bench.window(document, densePage, 1, bench.middle(document, densePage, 1).first, down);
    };
    constexpr int kIdlePause = 1500, kSettle = 6000;
    std::map<std::string, std::string> defaults = {{"DJVU320_DECODER_IDLE", ""},
                                                   {"DJVU320_DECODER_AHEAD_MS", ""},
                                                   {"DJVU320_DECODER_DIR", decoderFolder("device-pause")},
                                                   {"DJVU320_DECODER_MARKS", "1"}};
    DeviceSession session{bench, counting, defaults, {}};
    session.press(at(0), kSettle);
    double usual = session.press(at(kCoarseVerticalStep), pauseSeconds * 1000);
    double paused = session.press(at(2 * kCoarseVerticalStep), kIdlePause);
    std::map<std::string, std::string> fresh = defaults;
    fresh["DJVU320_DECODER_DIR"] = decoderFolder("device-pause-fresh");
    DeviceSession restarted{bench, counting, fresh, {}};
    double started = restarted.press(at(2 * kCoarseVerticalStep), 0);
    bench.rows.push_back(
        {"A press after a pause, ARM instructions, millions, device build (after the pause | after 1.5 s)",
         "page " + std::to_string(densePage) + " (densest), s1, coarse scroll down the middle column, after " +
             std::to_string(pauseSeconds) + " s (with a decoder to start instead: " + numberText(started / 1e6, 1) +
             ")",
         numberText(paused / 1e6, 2), "", numberText(usual / 1e6, 2), "",
         numberText(paused / usual, 2), "<= 2", verdictText(paused <= 2 * usual, numberText(paused / usual - 2, 2))});
}

namespace {

// One renderer run of the device build under the emulator with the
// instruction counter, decoding by itself; its own total. It must deliver
// the window (status 0) and say how (one line).
double countedAlone(const DeviceCounting& counting, const RenderRequest& request)
{
    static int runs = 0;
    std::string counts = "alone-counts-" + std::to_string(runs++) + ".txt";
    std::vector<std::string> command = rendererCommand(request, counting.tools + "/ddjvu");
    command.insert(command.begin(), {counting.emulator, "-plugin", counting.plugin + ",out=" + counts});
    ProcessResult result = runChild(command, ".", {"DJVU320_DECODER=off"});
    if (result.exitStatus != 0)
        fail("the page was not delivered (status " + std::to_string(result.exitStatus) + "): " + result.errors);
    double total = -1;
    for (const std::string& line : splitLines(readFile(counts)))
        if (line.rfind("insncount: total ", 0) == 0)
            total = atof(line.c_str() + 17);
    if (total < 0)
        fail("no instruction count in " + counts);
    return total;
}

// An A4 page at 300 dpi.
constexpr int kA4Width = 2480, kA4Height = 3508;

// A colour page of `width` x `height` made with c44 at 300 dpi as
// `document`: smooth colour with fine detail, the IW44 background alone.
void makeColourPage(const Bench& bench, int width, int height, const std::string& document)
{
    std::string picture = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    picture.reserve(picture.size() + 3u * width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Smooth colour with fine detail, as a scanned page has.
            unsigned noise = (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
            picture += static_cast<char>((x * 255 / width + (noise >> 28)) & 0xFF);
            picture += static_cast<char>((y * 255 / height + (noise >> 24 & 15)) & 0xFF);
            picture += static_cast<char>(((x + y) & 255) ^ ((y / 40) % 3 == 0 && noise % 5 < 2 ? 0xF0 : 0));
        }
    writeFile(document + ".ppm", picture);
    bench.run({"c44", "-dpi", "300", document + ".ppm", document});
    fs::remove(document + ".ppm");
}

} // namespace

// A colour scan of an A4 page at 300 dpi (2480 x 3508, made here with c44):
// its full decode takes more than the device's heap, so the device shows it
// coarser, from its first background chunk. What its first view costs, and a
// later press on it, decoding in the renderer and through the decoder, which
// holds the coarser page.
void deviceFailedPageRows(Bench& bench, const DeviceCounting& counting)
{
    constexpr int kWidth = kA4Width, kHeight = kA4Height;
    makeColourPage(bench, kWidth, kHeight, "a4-colour.djvu");
    const std::string figure = "A page too large for the device's memory (A4 300 dpi colour, 2480 x 3508, c44), "
                               "ARM instructions, millions, device build (first view | later press)";
    auto middle = [&](const std::string& document) {
        RenderRequest request;
        request.path = document;
        request.page = 1;
        request.hasWindow = true;
        request.width = kScreenWidth;
        request.height = kScreenHeight;
        request.x = (kWidth - kScreenWidth) / 2;
        request.y = (kHeight - kScreenHeight) / 2;
        return request;
    };

    fs::copy_file("a4-colour.djvu", "a4-colour-alone.djvu", fs::copy_options::overwrite_existing);
    double aloneFirst = countedAlone(counting, middle("a4-colour-alone.djvu")) / 1e6;
    double aloneLater = countedAlone(counting, middle("a4-colour-alone.djvu")) / 1e6;
    bench.rows.push_back({figure, "decoding in the renderer, s1, window in the middle", numberText(aloneFirst, 1), "",
                          numberText(aloneLater, 1), "", "", "", ""});

    fs::copy_file("a4-colour.djvu", "a4-colour-resident.djvu", fs::copy_options::overwrite_existing);
    DeviceSession session{bench,
                          counting,
                          {{"DJVU320_DECODER_AHEAD_MS", "0"},
                           {"DJVU320_DECODER_DIR", decoderFolder("device-too-large")},
                           {"DJVU320_DECODER_IDLE", "60"},
                           {"DJVU320_DECODER_MARKS", "1"}},
                          {}};
    double first = session.press(middle("a4-colour-resident.djvu"), 0) / 1e6;
    double later = session.press(middle("a4-colour-resident.djvu"), 0) / 1e6;
    bench.rows.push_back({figure, "through the decoder: the first view", numberText(first, 1), "", "", "", "",
                          "<= 1500", verdictText(first <= 1500, numberText(first - 1500, 1))});
    bench.rows.push_back({figure, "through the decoder: a later press, from its held page", numberText(later, 2), "",
                          "", "", "", "<= 15", verdictText(later <= 15, numberText(later - 15, 2))});
    bench.rows.push_back({figure, "every window as stock ddjvu renders the whole page", "coarser", "", "", "", "",
                          "identical", verdictText(false, "shown from the first of its background chunks")});
}

namespace {

// An 8-bit RGB picture from a binary PPM file (P6, maxval 255).
bool readPpm(const std::string& path, int& width, int& height, std::string& pixels)
{
    std::string file = readFile(path);
    int maxval = 0, consumed = 0;
    if (sscanf(file.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed) != 3 || maxval != 255)
        return false;
    size_t start = static_cast<size_t>(consumed) + 1;
    size_t bytes = static_cast<size_t>(width) * height * 3;
    if (file.size() < start + bytes)
        return false;
    pixels = file.substr(start, bytes);
    return true;
}

// The PSNR, dB, of two renders of the same window by stock ddjvu (8-bit
// channels): `document`'s against `reference`'s.
double ddjvuPsnr(const Bench& bench, const RenderRequest& window, const std::string& document,
                 const std::string& reference)
{
    std::string rendered[2];
    int width[2] = {}, height[2] = {};
    const std::string files[2] = {document, reference};
    for (int i = 0; i < 2; ++i) {
        RenderRequest request = window;
        request.path = files[i];
        std::vector<std::string> command = ddjvuCommand(request);
        const std::string out = "psnr-" + std::to_string(i) + ".ppm";
        command.push_back(out);
        bench.run(command);
        if (!readPpm(out, width[i], height[i], rendered[i]))
            fail("ddjvu gave no picture in " + out);
    }
    if (width[0] != width[1] || height[0] != height[1])
        fail("the two renders differ in size");
    double squares = 0;
    for (size_t i = 0; i < rendered[0].size(); ++i) {
        double difference = static_cast<unsigned char>(rendered[0][i]) - static_cast<unsigned char>(rendered[1][i]);
        squares += difference * difference;
    }
    return squares > 0 ? 10 * std::log10(255.0 * 255.0 * rendered[0].size() / squares) : INFINITY;
}

} // namespace

// The 6780 x 9148 photo page, whose first background chunk alone does not
// fit the device's heap: the device shows it from fewer of that chunk's
// slices. Its first view and a later press, through the decoder and decoding
// in the renderer; what it was shown from (its note); and how close that
// picture is to stock ddjvu's render of the whole page, per subsample, both
// rendered by the host's stock ddjvu in 8-bit channels.
void devicePhotoPageRows(Bench& bench, const DeviceCounting& counting, const std::string& photo)
{
    const std::string figure = "The photo page, 6780 x 9148 (big-scanned-page.djvu), first chunk too large for the "
                               "device: ARM instructions, millions, device build (first view | later press)";
    auto copy = [&](const std::string& name) {
        fs::copy_file(photo, name, fs::copy_options::overwrite_existing);
        return bench.middleWindow(name, 1, 1);
    };
    RenderRequest alone = copy("photo-alone.djvu");
    double aloneFirst = countedAlone(counting, alone) / 1e6;
    double aloneLater = countedAlone(counting, alone) / 1e6;
    bench.rows.push_back({figure, "decoding in the renderer, s1, window in the middle", numberText(aloneFirst, 1), "",
                          numberText(aloneLater, 1), "", "", "<= 3000",
                          verdictText(aloneFirst <= 3000, numberText(aloneFirst - 3000, 1))});

    RenderRequest served = copy("photo-resident.djvu");
    DeviceSession session{bench,
                          counting,
                          {{"DJVU320_DECODER_AHEAD_MS", "0"},
                           {"DJVU320_DECODER_DIR", decoderFolder("device-photo")},
                           {"DJVU320_DECODER_IDLE", "60"},
                           {"DJVU320_DECODER_MARKS", "1"}},
                          {}};
    double first = session.press(served, 0) / 1e6;
    double later = session.press(served, 0) / 1e6;
    bench.rows.push_back({figure, "through the decoder, s1, window in the middle", numberText(first, 1), "",
                          numberText(later, 2), "", "", "<= 3000",
                          verdictText(first <= 3000, numberText(first - 3000, 1))});

    // The note as the device build wrote it: its key is the device's (a
    // build of this machine names the document otherwise), page 1's line.
    auto notedReason = [](const std::string& document) {
        std::string text = fs::exists(FailedPages::markPath(document)) ? readFile(FailedPages::markPath(document)) : "";
        std::string reason;
        if (!FailedPages::findIn(text, text.substr(0, text.find('\n')), 1, reason))
            reason = "no note";
        return reason;
    };
    std::string reason = notedReason(served.path), reasonAlone = notedReason(alone.path);
    CoarserCut cut;
    if (!FailedPages::isCoarser(reason, cut))
        fail("the photo page was not noted as shown coarser: " + reason);
    bench.rows.push_back({figure, "shown from (its note: through the decoder | decoding in the renderer)", reason, "",
                          reasonAlone, "", "", "", ""});

    // The same cut for stock ddjvu, made as the tools make it.
    MappedFile file;
    std::string why, cutFile;
    if (!file.open(photo.c_str(), why) || !pageWithFirstBackgroundChunks(file.data, file.size, cut, cutFile))
        fail("the photo page cannot be cut as noted: " + why);
    writeFile("photo-cut.djvu", cutFile);
    const std::string closeness = "The photo page shown coarser (" + reason +
                                  ") against stock ddjvu's render of the whole page, the window in the middle, "
                                  "PSNR, dB (8-bit channels, both by stock ddjvu)";
    // A copy of its own: nothing is written beside the photo.
    const std::string reference = copy("photo-reference.djvu").path;
    for (int subsample = 1; subsample <= 12; ++subsample) {
        RenderRequest window = bench.middleWindow(reference, 1, subsample);
        double psnr = ddjvuPsnr(bench, window, "photo-cut.djvu", reference);
        bench.rows.push_back({closeness, "s" + std::to_string(subsample),
                              std::isinf(psnr) ? "identical" : numberText(psnr, 1), "", "", "", "", "", ""});
    }
}

namespace {

// The heap's furthest extent, KiB, of the first process in `log` (qemu's
// -strace, or strace -f on the host, lines "PID brk(...) = 0x..."): from its
// first break to the furthest the kernel gave it. On the host the shell's
// own exec comes first, and a later exec of the same process (the command
// the shell runs in its place) ends its count.
long heapExtentKib(const std::string& log, bool host)
{
    std::string pid;
    unsigned long long start = 0, furthest = 0;
    int execs = host ? 0 : 1;
    for (const std::string& line : splitLines(readFile(log))) {
        size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        std::string who = line.substr(0, space);
        // strace pads short process ids with spaces.
        size_t callAt = line.find_first_not_of(' ', space);
        std::string call = callAt == std::string::npos ? "" : line.substr(callAt);
        if (!pid.empty() && who != pid)
            continue;
        if (call.rfind("execve(", 0) == 0 && call.find(" = 0") != std::string::npos) {
            pid = who;
            if (++execs > 1)
                break;
            continue;
        }
        if (execs == 0 || call.rfind("brk(", 0) != 0)
            continue;
        pid = who;
        size_t equals = call.rfind("= ");
        if (equals == std::string::npos)
            continue;
        unsigned long long value = strtoull(call.c_str() + equals + 2, nullptr, 16);
        if (start == 0)
            start = value;
        furthest = std::max(furthest, value);
    }
    if (start == 0)
        fail("no heap in " + log);
    return static_cast<long>((furthest - start + 1023) / 1024);
}

// One renderer run of the device build under the emulator with qemu's
// system call log; the heap extent of the renderer's own process.
long rendererHeapKib(const DeviceCounting& counting, const RenderRequest& request,
                     const std::vector<std::string>& environment)
{
    static int runs = 0;
    std::string calls = fs::absolute("renderer-calls-" + std::to_string(runs++) + ".txt");
    std::vector<std::string> command = rendererCommand(request, counting.tools + "/ddjvu");
    command.insert(command.begin(), {counting.emulator, "-strace", "-D", calls});
    ProcessResult result = runChild(command, ".", environment);
    if (!result.exited)
        fail("the renderer did not end: " + result.errors);
    return heapExtentKib(calls, false);
}

// The device test build of the reader (under the emulator, its devices on
// a file-backed board) opening `document` at `request`'s window: its heap
// extent once it has shown the page, and ended.
long readerHeapKib(const DeviceCounting& counting, const std::string& deviceBuild, const std::string& document,
                   const RenderRequest& request)
{
    ScratchDir dir;
    layOutStageFrom(deviceBuild + "/emulated/stage", dir);
    const std::string book = dir / "book.djvu";
    fs::copy_file(document, book);
    writeFile(book + ".save", std::to_string(request.page) + "\n" + std::to_string(request.subsample) + "\n" +
                                  std::to_string(request.x) + "\n" + std::to_string(request.y) + "\n");
    fs::create_directories(dir / "devices");
    DeviceBoard board(dir / "devices");
    const std::string calls = dir / "reader-calls.txt", trace = dir / "trace.txt";
    ChildProcess reader;
    if (!reader.start({counting.emulator, "-strace", "-D", calls, "-0", dir / "djvu320",
                       deviceBuild + "/device-test-stage/djvu320", book},
                      dir.path,
                      {{"DJVU320_DEVICE_DIR", dir / "devices"},
                       {"DJVU320_DECODER_DIR", dir / "decoders"},
                       {"DJVU320_DECODER_IDLE", "5"},
                       {"DJVU320_DECODER_TRACE", trace}},
                      dir / "reader-output.txt"))
        fail("the reader did not start");
    // The renderer notes each answer in its trace; the reader shows it next.
    bool shown = waitUntil([&] { return fs::exists(trace) && !readFile(trace).empty(); }, 600);
    pause(3000);
    constexpr int kButtonStart = 8;
    board.press(kButtonStart);
    if (!reader.waitForExit(30))
        reader.stop();
    if (!shown)
        fail("the reader showed no page: " + readFile(dir / "reader-output.txt"));
    return heapExtentKib(calls, false);
}

// The shells, on this machine (the firmware's is not here): the launcher
// the GP2X menu starts, run by `shell` on `document` to its end (the reader
// a stand-in that ends after a second), and `shell -c` on the renderer's
// command line as the reader's popen gives it (the renderer a stand-in):
// the heap extents of the shell's own process.
std::pair<long, long> shellHeapKib(const std::string& shell, const std::string& deviceBuild,
                                   const std::string& document)
{
    const std::string strace = programPath("strace"), program = programPath(shell);
    if (strace.empty() || program.empty())
        fail("no strace or no " + shell + ": scripts/install-deps installs them");
    ScratchDir dir;
    fs::create_directories(dir / "documents");
    fs::copy_file(deviceBuild + "/stage/djvu320.gpe", dir / "book.gpe");
    fs::copy_file(document, dir / "documents/book.djvu");
    writeFile(dir / "djvu320", "#!/bin/sh\nsleep 1\n", 0755);
    fs::create_directories(dir / ".tools");
    writeFile(dir / ".tools/ddjvu", "#!/bin/sh\nexit 0\n", 0755);
    const std::string launcherCalls = dir / "launcher-calls.txt", popenCalls = dir / "popen-calls.txt";
    ProcessResult launcher =
        runChild({strace, "-f", "-e", "trace=brk,execve", "-o", launcherCalls, program, dir / "book.gpe"}, dir.path);
    if (!launcher.exited)
        fail("the launcher did not end: " + launcher.errors);
    RenderRequest request{1, 1, true, kScreenWidth, kScreenHeight, 0, 0, dir / "documents/book.djvu"};
    ProcessResult popened =
        runChild({strace, "-f", "-e", "trace=brk,execve", "-o", popenCalls, program, "-c", request.commandLine()},
                 dir.path);
    if (!popened.exited)
        fail("the shell did not end: " + popened.errors);
    return {heapExtentKib(launcherCalls, true), heapExtentKib(popenCalls, true)};
}

// A text page of A4 at 300 dpi, bitonal (cjb2): lines of word-like marks.
void makeTextPage(const Bench& bench, const std::string& document)
{
    constexpr int kWidth = kA4Width, kHeight = kA4Height, kRowBytes = (kWidth + 7) / 8;
    std::string bits(static_cast<size_t>(kRowBytes) * kHeight, '\0');
    auto ink = [&](int x, int y) { bits[static_cast<size_t>(y) * kRowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8)); };
    unsigned seed = 12345;
    for (int line = 300; line + 40 < kHeight - 300; line += 60)
        for (int x = 250; x + 30 < kWidth - 250;) {
            seed = seed * 1103515245u + 12345u;
            int letter = 14 + static_cast<int>(seed >> 28);
            if ((seed >> 8) % 7 == 0) {
                x += 30; // a space between words
                continue;
            }
            for (int y = line; y < line + 32; ++y)
                for (int dx = 0; dx < letter - 4; ++dx)
                    if ((y - line) % 10 < 3 || dx < 3 || ((seed >> (y % 16)) & 1))
                        ink(x + dx, y);
            x += letter;
        }
    writeFile(document + ".pbm", "P4\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n" + bits);
    bench.run({"cjb2", "-dpi", "300", document + ".pbm", document});
    fs::remove(document + ".pbm");
}

} // namespace

// The memory of the device build's programs that run at once while a book
// is read, on each page the device must show: heap extents as the kernel
// counts them (brk). The reader, the renderer a decoder serves and the
// renderer decoding by itself from qemu's system call log; the decoder by
// its heap-peak mark after its first answer; the launcher's shell and
// popen's shell from the host's shells. Then a page turn onto the A4 page
// while the decoder reads ahead, beside the same turn in the 300 dpi book.
void deviceMemoryBudgetRows(Bench& bench, const DeviceCounting& counting, const std::string& photo,
                            const std::string& book)
{
    const std::string deviceBuild = fs::path(counting.tools).parent_path().parent_path();
    struct Page {
        std::string label, document;
    };
    std::vector<Page> pages = {{"A4 300 dpi colour, 2480 x 3508 (c44)", "budget-a4.djvu"},
                               {"colour 2000 x 2600 (c44)", "budget-2000.djvu"},
                               {"text, A4 300 dpi (cjb2)", "budget-text.djvu"}};
    makeColourPage(bench, kA4Width, kA4Height, pages[0].document);
    makeColourPage(bench, 2000, 2600, pages[1].document);
    makeTextPage(bench, pages[2].document);
    if (!photo.empty() && fs::exists(photo)) {
        fs::copy_file(photo, "budget-photo.djvu", fs::copy_options::overwrite_existing);
        pages.push_back({"photo 6780 x 9148 (big-scanned-page.djvu)", "budget-photo.djvu"});
    }
    std::map<std::string, std::pair<long, long>> shells;
    for (const char* shell : {"bash", "dash"})
        shells[shell] = shellHeapKib(shell, deviceBuild, pages[2].document);
    const long launcherShell = std::max(shells["bash"].first, shells["dash"].first);
    const long popenShell = std::max(shells["bash"].second, shells["dash"].second);
    const std::string figure = "Device memory, heap extents as the kernel counts them (brk), KiB, device build "
                               "under the emulator";
    for (auto [shell, heaps] : shells)
        bench.rows.push_back({figure, "the launcher's shell | popen's shell: " + std::string(shell) +
                                          " on this machine (the firmware's is not here)",
                              std::to_string(heaps.first), "", std::to_string(heaps.second), "", "", "", ""});
    const std::string sumFigure = "Reader + decoder + renderer + launcher shell + popen's shell, heap extents, MB "
                                  "(decoder on | renderer decoding by itself)";
    int round = 0;
    for (const Page& page : pages) {
        auto [width, height] = bench.pageSizes(page.document).at(0);
        RenderRequest request = bench.middleWindow(page.document, 1, 1);
        // Each run on a copy of its own: a page found too large is noted beside it.
        auto copy = [&](const std::string& what) {
            std::string name = "copy-" + std::to_string(round++) + "-" + what + ".djvu";
            fs::copy_file(page.document, name, fs::copy_options::overwrite_existing);
            RenderRequest on = request;
            on.path = name;
            return on;
        };
        long alone = rendererHeapKib(counting, copy("alone"), {"DJVU320_DECODER=off"});
        const std::string folder = decoderFolder("device-budget-" + std::to_string(round));
        std::map<std::string, std::string> environment = {{"DJVU320_DECODER_AHEAD_MS", "0"},
                                                          {"DJVU320_DECODER_DIR", folder},
                                                          {"DJVU320_DECODER_IDLE", "30"},
                                                          {"DJVU320_DECODER_MARKS", "1"}};
        // Every page shows a picture: one delivered white stops the benchmark.
        DeviceSession session{bench, counting, environment, {}};
        RenderRequest served = copy("served");
        session.press(served, 0);
        std::vector<std::string> variables;
        for (auto [name, value] : environment)
            variables.push_back(name + "=" + value);
        long renderer = rendererHeapKib(counting, served, variables);
        // Its peak after the first answer: a served window adds no decode.
        long decoder = session.heapPeakKib();
        long reader = readerHeapKib(counting, deviceBuild, page.document, request);
        bench.rows.push_back({figure,
                              page.label + ": reader " + std::to_string(reader) + ", the renderer served " +
                                  std::to_string(renderer) + ", decoder (after its first answer) " +
                                  std::to_string(decoder) + " | renderer decoding by itself",
                              std::to_string(reader + renderer + decoder), "", std::to_string(alone), "", "", "", ""});
        double on = (reader + renderer + decoder + launcherShell + popenShell) / 1024.0;
        double off = (reader + alone + launcherShell + popenShell) / 1024.0;
        const double target = heap_budget::kHeapsBudget / 1048576.0;
        bench.rows.push_back({sumFigure, page.label + ", s1, the window in the middle (" + std::to_string(width) + " x " +
                                             std::to_string(height) + ")",
                              numberText(on, 1), "", numberText(off, 1), "", "", "<= " + numberText(target, 0),
                              verdictText(std::max(on, off) <= target, numberText(std::max(on, off) - target, 1))});
    }

    // The reader on a book of many pages, whose structure it holds.
    if (!book.empty() && fs::exists(book)) {
        int dense = densestPage(bench, book);
        long reader = readerHeapKib(counting, deviceBuild, book, bench.middleWindow(book, dense, 1));
        bench.rows.push_back({figure,
                              "the reader on the 300 dpi book (" + std::to_string(bench.pageSizes(book).size()) +
                                  " pages), page " + std::to_string(dense) + ", s1",
                              std::to_string(reader), "", "", "", "", "", ""});
    }

    // A page turn onto the A4 page while the decoder reads ahead: a book of
    // the text page and the A4 page, the reader on the first, the decoder
    // decoding the second ahead; beside it the turn decoded ahead of the
    // 300 dpi book's densest page.
    bench.run({"djvm", "-c", "budget-turn.djvu", pages[2].document, pages[0].document});
    DeviceSession turning{bench,
                          counting,
                          {{"DJVU320_DECODER_AHEAD_MS", "300"},
                           {"DJVU320_DECODER_DIR", decoderFolder("device-budget-turn")},
                           {"DJVU320_DECODER_IDLE", "120"},
                           {"DJVU320_DECODER_MARKS", "1"}},
                          {}};
    constexpr int kAheadPause = 40000; // the A4 page's decode ahead under the emulator
    const RenderRequest textPage = bench.middleWindow("budget-turn.djvu", 1, 1);
    const RenderRequest a4Top = bench.window("budget-turn.djvu", 2, 1, textPage.x, 0);
    turning.press(textPage, kAheadPause);
    double ontoA4 = turning.press(a4Top, 0) / 1e6;
    // A later reading, by a decoder of its own: the page is noted as shown
    // coarser, and decoded ahead so.
    DeviceSession again{bench,
                        counting,
                        {{"DJVU320_DECODER_AHEAD_MS", "300"},
                         {"DJVU320_DECODER_DIR", decoderFolder("device-budget-turn-again")},
                         {"DJVU320_DECODER_IDLE", "120"},
                         {"DJVU320_DECODER_MARKS", "1"}},
                        {}};
    again.press(textPage, kAheadPause);
    double ontoNoted = again.press(a4Top, 0) / 1e6;
    double usual = -1;
    if (!book.empty() && fs::exists(book)) {
        int dense = densestPage(bench, book);
        DeviceSession ahead{bench,
                            counting,
                            {{"DJVU320_DECODER_AHEAD_MS", "300"},
                             {"DJVU320_DECODER_DIR", decoderFolder("device-budget-book")},
                             {"DJVU320_DECODER_IDLE", "60"},
                             {"DJVU320_DECODER_MARKS", "1"}},
                            {}};
        auto [across, down] = bench.middle(book, dense, 1);
        auto [bookWidth, bookHeight] = bench.pageSizes(book).at(static_cast<size_t>(dense - 1));
        ahead.press(bench.window(book, dense, 1, across, clampOffset(INT32_MAX, bookHeight, kScreenHeight)), 1500);
        usual = ahead.press(bench.window(book, dense + 1, 1, clampOffset(across, bookWidth, kScreenWidth), 0), 0) / 1e6;
    }
    const std::string turnFigure = "A page turn onto the A4 page while the decoder reads ahead, ARM instructions, "
                                   "millions, device build (that turn | a page turn decoded ahead in the 300 dpi book)";
    for (auto [what, turn] : {std::pair{"text page to the A4 colour page, s1, after the decoder's work ahead", ontoA4},
                              std::pair{"the same in a later reading, the A4 page noted as shown coarser", ontoNoted}})
        bench.rows.push_back({turnFigure, what, numberText(turn, 2), "", usual < 0 ? "-" : numberText(usual, 2), "",
                              "", "<= the turn beside",
                              usual < 0 ? "not measured: no book"
                                        : verdictText(turn <= usual, numberText(turn - usual, 2))});
}
