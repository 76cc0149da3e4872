// The renderer with its resident decoder: what one redraw costs once the
// decoder holds the document, beside the renderer decoding by itself. On the
// host: a scroll's redraw (popen of the renderer to the last row, as the
// viewer reads it) beside DjVuLibre's ddjvu, a scroll while the next page is
// decoded ahead, and the decoder's peak memory after 20 page turns. Given
// the emulator, the armel sysroot, the instruction-counting plugin and the
// ARM build's tools: the ARM instructions of each redraw, the renderer's
// whole run plus the decoder's share between its marks for that request.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include "bench/bench.h"
#include "display/screen_geometry.h"
#include "tools/decoder_settings.h"

namespace fs = std::filesystem;

namespace {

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

void hostRows(Bench& bench, const std::string& label, const std::string& document, int densePage, int textPage)
{
    setenv("DJVU320_DECODER_DIR", decoderFolder("host").c_str(), 1);
    for (int page : {densePage, textPage}) {
        Samples ours, theirs;
        redrawMilliseconds(bench.window(document, page, 1, 0, 0)); // starts the decoder, decodes the page
        pause(1000);                                               // and lets the next page decode ahead
        for (int round = 0; round < bench.repeat; ++round) {
            RenderRequest request = bench.window(document, page, 1, 0, kCoarseVerticalStep * (1 + round % 2));
            ours.add(redrawMilliseconds(request));
            theirs.add(bench.run(ddjvuCommand(request)).seconds * 1000);
        }
        bench.rows.push_back(comparedRow(
            "Scroll with the resident decoder, ms (popen to the last row | ddjvu -format=ppm, same window)",
            label + ", page " + std::to_string(page) + (page == densePage ? " (densest)" : " (text)") + ", s1", ours,
            theirs, 3, 0.1, "0.1"));
    }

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
    bench.rows.push_back({"Resident decoder peak memory, MB (VmHWM, host build | its budget for decoded pages)",
                          label + ", pages " + std::to_string(first) + " to " + std::to_string(first + 20) +
                              ", then page " + std::to_string(densePage) + ", s1",
                          numberText(peak / 1024.0, 1), "", numberText(kDecodedPageBudget / 1048576.0, 1), "", "",
                          "<= 8", verdictText(peak <= 8 * 1024, numberText(peak / 1024.0 - 8, 1))});
}

// One renderer run under the emulator, its own count, and the file its
// marks and any decoder it started write to.
struct ArmCounter {
    Bench& bench;
    std::vector<std::string> counting; // qemu, sysroot, plugin, tools
    int runs = 0;

    double run(const RenderRequest& request, std::map<std::string, std::string> environment, std::string* counts)
    {
        *counts = "counts-" + std::to_string(runs++) + ".txt";
        std::vector<std::string> command = rendererCommand(request, counting[3] + "/ddjvu");
        command.insert(command.begin(), {counting[0], "-L", counting[1], "-plugin", counting[2] + ",out=" + *counts});
        bench.run(command, environment);
        // The renderer's own total is the last line its process wrote.
        double total = -1;
        for (const std::string& line : splitLines(readFile(*counts)))
            if (line.rfind("insncount: total ", 0) == 0)
                total = atof(line.c_str() + 17);
        return total;
    }
};

// The totals of the marks ("insncount: mark K thread T N total M") in `counts`, in order.
std::vector<std::pair<int, double>> marks(const std::string& counts)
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

void armRows(Bench& bench, const std::string& label, const std::string& document, int densePage, int textPage,
             const std::vector<std::string>& counting)
{
    struct Step {
        RenderRequest request;
        int settle;           // ms to wait after it
        std::string measured; // the case it is, or "" for a step that sets up
        double target;
    };
    struct Group {
        std::string name, ahead;
        std::vector<Step> steps;
    };
    std::string dense = "page " + std::to_string(densePage), text = "page " + std::to_string(textPage);
    std::string turn = dense + " to " + std::to_string(densePage + 1) + ", s1";
    auto at = [&](int page, int subsample, int down) { return bench.window(document, page, subsample, 0, down); };
    const Group groups[] = {
        {"ahead",
         "300",
         {{at(densePage, 1, 0), 6000, "", 0},
          {at(densePage, 1, kCoarseVerticalStep), 200, "scroll, " + dense + " (densest), s1", 8},
          {at(densePage, 2, 0), 200, "zoom s1 to s2, " + dense, 15},
          {at(densePage, 4, 0), 200, "", 0},
          {at(densePage, 12, 0), 6000, "zoom s4 to s12, " + dense, 40},
          {at(densePage + 1, 1, 0), 6000, "page turn decoded ahead, " + turn, 7},
          {at(textPage, 1, 0), 6000, "", 0},
          {at(textPage, 1, kCoarseVerticalStep), 200, "scroll, " + text + " (text), s1", 3}}},
        {"no-ahead", "0", {{at(densePage, 1, 0), 200, "", 0}, {at(densePage + 1, 1, 0), 200, "page turn not decoded ahead, " + turn, 0}}},
    };
    ArmCounter counter{bench, counting};
    for (const Group& group : groups) {
        std::map<std::string, std::string> environment = {{"DJVU320_DECODER_AHEAD_MS", group.ahead},
                                                          {"DJVU320_DECODER_DIR", decoderFolder("arm-" + group.name)},
                                                          {"DJVU320_DECODER_MARKS", "1"}};
        std::string decoderCounts;
        size_t marksSeen = 0;
        for (const Step& step : group.steps) {
            std::string counts;
            double client = counter.run(step.request, environment, &counts);
            if (decoderCounts.empty())
                decoderCounts = counts;
            pause(step.settle);
            std::vector<std::pair<int, double>> all = marks(decoderCounts);
            // This request's start and end marks are the two after the last seen.
            if (all.size() < marksSeen + 2 || all[marksSeen].first != 2 || all[marksSeen + 1].first != 1)
                fail("the decoder did not mark request " + std::to_string(marksSeen / 2 + 1));
            double decoder = all[marksSeen + 1].second - all[marksSeen].second;
            marksSeen += 2;
            if (step.measured.empty())
                continue;
            std::string ignored;
            double alone = counter.run(step.request, {{"DJVU320_DECODER", "off"}}, &ignored) / 1e6;
            double total = (client + decoder) / 1e6;
            bench.rows.push_back(
                {"ARM instructions per redraw, millions (renderer and decoder | renderer decoding in-process)",
                 label + ", " + step.measured, numberText(total, 1),
                 "renderer " + numberText(client / 1e6, 1) + " + decoder " + numberText(decoder / 1e6, 1),
                 numberText(alone, 1), "", numberText(total / alone, 3),
                 step.target > 0 ? "<= " + numberText(step.target, 0) : "",
                 step.target > 0 ? verdictText(total <= step.target, numberText(total - step.target, 1)) : ""});
        }
        endDecoders(decoderFolder("arm-" + group.name));
    }
}

} // namespace

void residentRows(Bench& bench, const std::string& label, const std::string& document, int densePage,
                  int textPage, const std::vector<std::string>& armCounting)
{
    int pages = static_cast<int>(bench.pageSizes(document).size());
    if (densePage < 1 || densePage >= pages || textPage < 1 || textPage > pages)
        fail("pages out of the document");
    // The decoders must not end idle between steps; each group's end them.
    setenv("DJVU320_DECODER_IDLE", "600", 1);
    if (!armCounting.empty())
        armRows(bench, label, document, densePage, textPage, armCounting);
    hostRows(bench, label, document, densePage, textPage);
    unsetenv("DJVU320_DECODER_IDLE");
    unsetenv("DJVU320_DECODER_DIR");
}

// How long a request waits when it reaches the device build's decoder just
// as it begins decoding the next page ahead (on the device, in its own loop),
// beside the same request once the decoder is idle; then a page turn to a
// page decoded ahead, beside one with decoding ahead off. Wall time of each
// renderer run under qemu-arm, on lizard2003-navm.djvu, whose colour pages
// decode slowest; LAGS sweeps the time between an answer and the next
// request around the decoder's 300 ms idle time before it decodes ahead.
int deviceAheadWait(Bench& bench, const std::string& tools, const std::string& document, const std::string& lags)
{
    const std::string folder = decoderFolder("device");
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    setenv("DJVU320_DECODER_DIR", folder.c_str(), 1);
    setenv("DJVU320_DECODER_TRACE", "trace.txt", 1);
    auto render = [&](int page, int across) {
        RenderRequest request{page, 1, true, kScreenWidth, kScreenHeight, across, 0, document};
        return static_cast<int>(bench.run(rendererCommand(request, tools + "/ddjvu")).seconds * 1000);
    };
    int worst = 0, worstIdle = 0;
    std::istringstream sweep(lags);
    for (double lag; sweep >> lag;) {
        setenv("DJVU320_DECODER_AHEAD_MS", "300", 1);
        render(3, 0);
        pause(1500); // page 4 decodes ahead
        render(4, 0); // forward: page 5 comes next
        pause(static_cast<int>(lag * 1000));
        int during = render(4, 230); // arrives as page 5 decodes ahead
        pause(1500);
        int idle = render(4, 0);
        printf("lag %g s: page 4 while page 5 decodes ahead %d ms, decoder idle %d ms\n", lag, during, idle);
        if (during > worst)
            std::tie(worst, worstIdle) = std::pair{during, idle};
        endDecoders(folder);
        pause(500);
    }
    for (const char* ahead : {"300", "0"}) {
        setenv("DJVU320_DECODER_AHEAD_MS", ahead, 1);
        render(3, 0);
        pause(1000);
        render(4, 0);
        pause(1500);
        printf("page turn 4 to 5, decoding ahead after %s ms (0: never): %d ms\n", ahead, render(5, 0));
        endDecoders(folder);
        pause(500);
    }
    for (const std::string& line : splitLines(readFile("trace.txt")))
        if (line != "resident")
            fail("a request was not served by the decoder: " + line);
    printf("worst: %d ms while decoding ahead, %d ms idle\n", worst, worstIdle);
    return 0;
}
