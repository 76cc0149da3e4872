// Start-up to the first page, and peak memory, of the staged viewer itself:
// it runs as a user would start it, on SDL's dummy video driver, with the
// probe (first_page_probe.cpp) preloaded, which notes when the first render
// starts and when the first page is on the screen, and then ends the run.
// The renderer's peak memory is taken from runs of it by itself, beside
// DjVuLibre's ddjvu on the same window.

#include <algorithm>
#include <cstdio>
#include <sys/personality.h>
#include <unistd.h>

#include "bench/bench.h"
#include "display/screen_geometry.h"

namespace {

constexpr const char* kProbeFile = "probe.txt";
// The only memory the viewer takes per page: one window of records, which
// the peak counts in whole 4 KiB pages, and one page more where the buffer
// does not start on a page boundary.
constexpr long kWindowBufferKilobytes = (recordPitch(kScreenWidth) * kScreenHeight + 4095) / 4096 * 4 + 4;
// Start-up before the render may differ this little between documents and
// still count as the same.
constexpr double kSameStartShare = 0.05;
constexpr double kSameStartMilliseconds = 0.5;

struct Start {
    double toRenderStart, toFirstPage, tool; // ms
    bool toolRan;
    double peakKilobytes;      // the whole process, libraries included
    double anonymousKilobytes; // its own memory with the first page shown
};

struct Viewer {
    Bench& bench;
    std::string program, probe;

    // One start of the viewer on `document`, until its first page is shown.
    Start start(const std::string& document) const
    {
        unlink(kProbeFile);
        double started = monotonicSeconds();
        ProcessOptions options;
        options.environment = {{"SDL_VIDEODRIVER", "dummy"}, {"LD_PRELOAD", probe}, {"DJVU320_PROBE_FILE", kProbeFile}};
        options.seconds = 60;
        ProcessResult run = runProgram({program, document}, ".", options);
        std::map<std::string, double> noted;
        for (const std::string& line : splitLines(readFile(kProbeFile))) {
            size_t space = line.find(' ');
            noted[line.substr(0, space)] = atof(line.c_str() + space + 1);
        }
        if (noted.count("pageShown") == 0)
            fail("the viewer on " + document + " showed no page (exit status " + std::to_string(run.exitStatus) +
                 "); its log.txt:\n" + readFile("log.txt"));
        return {(noted["renderStart"] / 1e9 - started) * 1000, (noted["pageShown"] / 1e9 - started) * 1000,
                noted["toolNanoseconds"] / 1e6, noted["toolRan"] != 0, noted["peakKilobytes"],
                noted["anonymousKilobytes"]};
    }
};

struct Started {
    std::string label;
    Samples firstToPage, firstTool, laterToPage, laterToRender;
};

// A first start (no dump yet) and a later one, in turn on both documents, so
// a busy moment of the machine falls on both. The first round warms the caches.
void startRows(const Viewer& viewer, const std::string& few, const std::string& many)
{
    Bench& bench = viewer.bench;
    Started starts[2];
    for (int round = 0; round <= bench.repeat; ++round) {
        for (int which = 0; which < 2; ++which) {
            const std::string& document = which == 0 ? few : many;
            unlink((document + ".dump").c_str());
            unlink((document + ".save").c_str());
            Start first = viewer.start(document);
            Start later = viewer.start(document);
            if (!first.toolRan || later.toolRan)
                fail("the structure tool ran on " + document + " other than on the first start only");
            if (round == 0)
                continue;
            starts[which].firstToPage.add(first.toFirstPage);
            starts[which].firstTool.add(first.tool);
            starts[which].laterToPage.add(later.toFirstPage);
            starts[which].laterToRender.add(later.toRenderStart);
        }
    }
    starts[0].label = std::to_string(bench.pageSizes(few).size()) + " pages";
    starts[1].label = std::to_string(bench.pageSizes(many).size()) + " pages";

    const std::string figure = "Start-up to the first page, ms (first page on screen | the part named)";
    for (const Started& started : starts)
        bench.rows.push_back({figure, started.label + ", first start: of it, the structure tool",
                              medianText(started.firstToPage), rangeText(started.firstToPage),
                              medianText(started.firstTool), rangeText(started.firstTool), "", "", ""});
    // The fastest runs: the load of the machine moves the medians by more
    // than the few pages' worth of scan that could differ.
    double fewStart = starts[0].laterToRender.min(), manyStart = starts[1].laterToRender.min();
    double allowed = std::max(kSameStartShare * fewStart, kSameStartMilliseconds);
    for (const Started& started : starts) {
        bool judged = &started == &starts[1];
        bench.rows.push_back(
            {figure, started.label + ", later start: of it, before the render", medianText(started.laterToPage),
             rangeText(started.laterToPage), medianText(started.laterToRender), rangeText(started.laterToRender),
             judged ? numberText(manyStart / fewStart, 2) + " fastest" : "",
             judged ? "fastest as " + starts[0].label + " (+" + numberText(100 * kSameStartShare, 0) + "% or " +
                          numberText(kSameStartMilliseconds, 1) + " ms)"
                    : "",
             judged ? verdictText(manyStart - fewStart <= allowed, numberText(manyStart - fewStart - allowed, 2) + " ms")
                    : ""});
    }
}

std::string kilobytesText(double kilobytes)
{
    return numberText(kilobytes, 0) + " KiB";
}

// The viewer's memory when it opens at `page` and `subsample`, the window in
// the middle of the page. Its own memory is highest right then: the splash
// picture has been freed, and every later show frees the old window before
// it renders the next.
std::pair<Samples, Samples> viewerMemory(const Viewer& viewer, const std::string& document, int page, int subsample)
{
    auto [across, down] = viewer.bench.middle(document, page, subsample);
    std::pair<Samples, Samples> memory;
    for (int round = 0; round < viewer.bench.repeat; ++round) {
        writeFile(document + ".save", std::to_string(page) + "\n" + std::to_string(subsample) + "\n" +
                                          std::to_string(across) + "\n" + std::to_string(down) + "\n");
        Start start = viewer.start(document);
        memory.first.add(start.anonymousKilobytes);
        memory.second.add(start.peakKilobytes);
    }
    return memory;
}

void memoryRows(const Viewer& viewer, const std::string& largest, int largestPage, const std::string& tiny)
{
    Bench& bench = viewer.bench;
    auto [width, height] = bench.pageSizes(largest).at(static_cast<size_t>(largestPage - 1));
    std::string pageName = "the largest page (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    auto [tinyWidth, tinyHeight] = bench.pageSizes(tiny).at(0);
    std::string tinyName = "a " + std::to_string(tinyWidth) + "x" + std::to_string(tinyHeight) + " page";

    const std::string figure = "Viewer memory at the first page, KiB (its own: heap, stack, buffers | whole process "
                               "peak, libraries included)";
    auto [small, smallWhole] = viewerMemory(viewer, tiny, 1, 1);
    bench.rows.push_back({figure, tinyName + ", s1", kilobytesText(small.median()), rangeText(small),
                          kilobytesText(smallWhole.median()), rangeText(smallWhole), "", "", ""});
    for (int subsample : {1, kMaxViewerSubsample}) {
        auto [own, whole] = viewerMemory(viewer, largest, largestPage, subsample);
        double growth = own.median() - small.median();
        bench.rows.push_back({figure, pageName + ", s" + std::to_string(subsample) + ": growth over " + tinyName,
                              kilobytesText(own.median()), rangeText(own), kilobytesText(whole.median()),
                              rangeText(whole), "+" + kilobytesText(growth),
                              "+<= " + kilobytesText(kWindowBufferKilobytes) + " (one window)",
                              verdictText(growth <= kWindowBufferKilobytes,
                                          kilobytesText(growth - kWindowBufferKilobytes))});
    }
    // The renderer decoding by itself, as one process: its decoder would
    // hold the pages elsewhere.
    for (int subsample : {1, kMaxViewerSubsample}) {
        RenderRequest middle = bench.middleWindow(largest, largestPage, subsample);
        Bench::Paired peaks = bench.paired(rendererCommand(middle), ddjvuCommand(middle), {{"DJVU320_DECODER", "off"}});
        bench.rows.push_back({"Renderer peak memory, KiB (one run | ddjvu -format=ppm, same window)",
                              pageName + ", s" + std::to_string(subsample), kilobytesText(peaks.oursPeak.median()),
                              rangeText(peaks.oursPeak), kilobytesText(peaks.theirsPeak.median()),
                              rangeText(peaks.theirsPeak),
                              numberText(peaks.oursPeak.median() / peaks.theirsPeak.median(), 2), "", ""});
    }
}

} // namespace

void startupRows(Bench& bench, const std::string& viewerProgram, const std::string& probe, const std::string& few,
                 const std::string& many, const std::string& largest, int largestPage, const std::string& tiny)
{
    Viewer viewer{bench, viewerProgram, probe};
    startRows(viewer, few, many);

    // Without address-space randomisation the memory figures come out the
    // same at every run (with it they wander by tens of KiB), so a difference
    // between two cases is theirs, not chance. Children inherit it.
    int before = personality(0xffffffff);
    if (personality(static_cast<unsigned long>(before) | ADDR_NO_RANDOMIZE) < 0)
        fprintf(stderr, "bench: address-space randomisation stays on; the memory figures wander\n");
    // The memory runs are later starts: each document's dump made once first.
    for (const std::string& document : {largest, tiny}) {
        unlink((document + ".save").c_str());
        viewer.start(document);
    }
    memoryRows(viewer, largest, largestPage, tiny);
    personality(static_cast<unsigned long>(before));
}
