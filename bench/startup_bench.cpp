// Start-up to the first page, and peak memory, of the staged viewer itself:
// it runs as a user would start it, on SDL's dummy video driver, with the
// probe (first_page_probe.cpp) preloaded, which notes when the first render
// starts and when the first page is on the screen, and then ends the run.
// The renderer's peak memory is taken from one run of it by itself, beside
// DjVuLibre's ddjvu on the same window.
//
//     startup_bench VIEWER PROBE REPEAT FEW_PAGES MANY_PAGES
//                   LARGEST_DOCUMENT LARGEST_PAGE TINY_DOCUMENT
//
// FEW_PAGES and MANY_PAGES are documents to time the start on, LARGEST_PAGE
// of LARGEST_DOCUMENT the page with the most pixels, TINY_DOCUMENT a page of
// a few pixels. Run in a working directory laid out like the stage. Prints
// table rows.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/personality.h>
#include <unistd.h>
#include <vector>

#include "bench/child_run.h"
#include "bench/samples.h"
#include "bench/table_row.h"
#include "display/screen_geometry.h"
#include "document/render_request.h"

namespace {

constexpr const char* kProbeFile = "probe.txt";
// The only memory the viewer takes per page: one window of 320 x 240
// records of three bytes, which the peak counts in whole 4 KiB pages, and
// one page more where the buffer does not start on a page boundary.
constexpr long kWindowBufferBytes = 3L * kScreenWidth * kScreenHeight;
constexpr long kWindowBufferKilobytes = (kWindowBufferBytes + 4095) / 4096 * 4 + 4;
// Start-up before the render may differ this little between documents and
// still count as the same.
constexpr double kSameStartShare = 0.05;
constexpr double kSameStartMilliseconds = 0.5;

std::string benchViewer;
std::string benchProbe;
int benchRepeat;

[[noreturn]] void fail(const std::string& message)
{
    fprintf(stderr, "startup_bench: %s\n", message.c_str());
    exit(1);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct StartTimes {
    double toRenderStart;
    double toFirstPage;
    double tool;
    bool toolRan;
    long peakKilobytes;      // the whole process, libraries included
    long anonymousKilobytes; // its own memory with the first page shown
};

// One start of the viewer on `document`, until its first page is shown.
StartTimes startViewer(const std::string& document)
{
    unlink(kProbeFile);
    ChildRun run = runChild({benchViewer, document}, "viewer-output.txt", "viewer-output.txt",
                            {"SDL_VIDEODRIVER=dummy", "LD_PRELOAD=" + benchProbe,
                             std::string("DJVU320_PROBE_FILE=") + kProbeFile},
                            60);
    std::map<std::string, long long> noted;
    std::ifstream probe(kProbeFile);
    std::string name;
    long long value = 0;
    while (probe >> name >> value)
        noted[name] = value;
    if (noted.count("pageShown") == 0)
        fail("the viewer on " + document + " showed no page (" + run.description +
             "); its log.txt:\n" + readFile("log.txt"));
    StartTimes times;
    times.toRenderStart = (noted["renderStart"] - run.startNanoseconds) / 1e6;
    times.toFirstPage = (noted["pageShown"] - run.startNanoseconds) / 1e6;
    times.tool = noted["toolNanoseconds"] / 1e6;
    times.toolRan = noted["toolRan"] != 0;
    times.peakKilobytes = static_cast<long>(noted["peakKilobytes"]);
    times.anonymousKilobytes = static_cast<long>(noted["anonymousKilobytes"]);
    return times;
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

void writePosition(const std::string& document, int page, int subsample, int x, int y)
{
    writeText(document + ".save", std::to_string(page) + "\n" + std::to_string(subsample) + "\n" +
                                      std::to_string(x) + "\n" + std::to_string(y) + "\n");
}

// Page sizes from the dump the viewer made, in page order.
std::vector<std::pair<int, int>> dumpedSizes(const std::string& document)
{
    std::vector<std::pair<int, int>> sizes;
    std::ifstream dump(document + ".dump");
    std::string line;
    while (std::getline(dump, line)) {
        int width = 0;
        int height = 0;
        if (sscanf(line.c_str(), " INFO %*s DjVu %dx%d,", &width, &height) == 2)
            sizes.emplace_back(width, height);
    }
    return sizes;
}

struct Started {
    std::string label;
    Samples firstToPage, firstTool, laterToPage, laterToRender;
};

// A first start (no dump yet) and a later one, in turn on both documents,
// so a busy moment of the machine falls on both.
void timeStarts(const std::string& few, const std::string& many, Started* fewStarts,
                Started* manyStarts)
{
    for (int round = 0; round <= benchRepeat; ++round) {
        for (auto [document, started] :
             {std::pair{&few, fewStarts}, std::pair{&many, manyStarts}}) {
            unlink((*document + ".dump").c_str());
            unlink((*document + ".save").c_str());
            StartTimes first = startViewer(*document);
            if (!first.toolRan)
                fail("the first start on " + *document + " did not run the structure tool");
            StartTimes later = startViewer(*document);
            if (later.toolRan)
                fail("the later start on " + *document + " ran the structure tool again");
            if (round == 0)
                continue; // warms the caches
            started->firstToPage.add(first.toFirstPage);
            started->firstTool.add(first.tool);
            started->laterToPage.add(later.toFirstPage);
            started->laterToRender.add(later.toRenderStart);
        }
    }
    fewStarts->label = std::to_string(dumpedSizes(few).size()) + " pages";
    manyStarts->label = std::to_string(dumpedSizes(many).size()) + " pages";
}

void printStarts(const Started& few, const Started& many)
{
    const std::string figure =
        "Start-up to the first page, ms (first page on screen | the part named)";
    for (const Started* started : {&few, &many}) {
        TableRow row;
        row.figure = figure;
        row.caseName = started->label + ", first start: of it, the structure tool";
        row.value = medianText(started->firstToPage);
        row.valueRange = rangeText(started->firstToPage);
        row.beside = medianText(started->firstTool);
        row.besideRange = rangeText(started->firstTool);
        row.print();
    }
    for (const Started* started : {&few, &many}) {
        TableRow row;
        row.figure = figure;
        row.caseName = started->label + ", later start: of it, before the render";
        row.value = medianText(started->laterToPage);
        row.valueRange = rangeText(started->laterToPage);
        row.beside = medianText(started->laterToRender);
        row.besideRange = rangeText(started->laterToRender);
        if (started == &many) {
            // The fastest runs: the load of the machine moves the medians
            // by more than the few pages' worth of scan that could differ.
            double fewStart = few.laterToRender.min();
            double manyStart = many.laterToRender.min();
            double allowed = std::max(kSameStartShare * fewStart, kSameStartMilliseconds);
            row.ratio = numberText(manyStart / fewStart, 2) + " fastest";
            row.target = "fastest as " + few.label + " (+" +
                         numberText(100 * kSameStartShare, 0) + "% or " +
                         numberText(kSameStartMilliseconds, 1) + " ms)";
            row.verdict = verdictText(manyStart - fewStart <= allowed,
                                      numberText(manyStart - fewStart - allowed, 2) + " ms");
        }
        row.print();
    }
}

std::string kilobytesText(double kilobytes)
{
    return numberText(kilobytes, 0) + " KiB";
}

// Page `page`'s full size and the offsets of the window in its middle at
// `subsample`.
struct MiddleWindow {
    int width, height, x, y;
};

MiddleWindow middleWindow(const std::string& document, int page, int subsample)
{
    std::vector<std::pair<int, int>> sizes = dumpedSizes(document);
    auto [width, height] = sizes.at(static_cast<size_t>(page - 1));
    return {width, height, std::max(0, (width / subsample - kScreenWidth) / 2),
            std::max(0, (height / subsample - kScreenHeight) / 2)};
}

struct ViewerMemory {
    Samples own, whole;
};

// The viewer's memory when it opens at `page` and `subsample`, the window
// in the middle of the page. Its own memory is highest right then: the
// splash picture has been freed, and every later show frees the old window
// before it renders the next.
ViewerMemory viewerMemory(const std::string& document, int page, int subsample)
{
    auto [width, height, x, y] = middleWindow(document, page, subsample);
    ViewerMemory memory;
    for (int round = 0; round < benchRepeat; ++round) {
        writePosition(document, page, subsample, x, y);
        StartTimes start = startViewer(document);
        memory.own.add(static_cast<double>(start.anonymousKilobytes));
        memory.whole.add(static_cast<double>(start.peakKilobytes));
    }
    return memory;
}

struct RendererPeaks {
    Samples renderer, ddjvu;
};

RendererPeaks rendererPeaks(const std::string& document, int page, int subsample)
{
    auto [width, height, x, y] = middleWindow(document, page, subsample);
    RenderRequest request =
        RenderRequest::forView(document.c_str(), page, subsample, width, height, kScreenWidth, kScreenHeight, x, y);
    std::vector<std::string> words = request.arguments();
    std::vector<std::string> ours = {kRendererProgram};
    ours.insert(ours.end(), words.begin(), words.end());
    std::vector<std::string> theirs = {"ddjvu", "-format=ppm"};
    theirs.insert(theirs.end(), words.begin() + 1, words.end());
    theirs.push_back("ddjvu-window.ppm");
    RendererPeaks peaks;
    for (int round = 0; round < benchRepeat; ++round) {
        for (auto* command : {&ours, &theirs}) {
            // The renderer decoding by itself, as one process: its decoder would
            // hold the pages elsewhere.
            ChildRun run = runChild(*command, "/dev/null", "bench-stderr.txt", {"DJVU320_DECODER=off"});
            if (!run.succeeded)
                fail(commandText(*command) + ": " + run.description);
            (command == &ours ? peaks.renderer : peaks.ddjvu)
                .add(static_cast<double>(run.peakKilobytes));
        }
    }
    return peaks;
}

void printMemory(const std::string& largest, int largestPage, const std::string& tiny)
{
    std::vector<std::pair<int, int>> sizes = dumpedSizes(largest);
    auto [width, height] = sizes.at(static_cast<size_t>(largestPage - 1));
    std::string pageName = "the largest page (" + std::to_string(width) + "x" +
                           std::to_string(height) + ")";
    std::vector<std::pair<int, int>> tinySizes = dumpedSizes(tiny);
    std::string tinyName = "a " + std::to_string(tinySizes.at(0).first) + "x" +
                           std::to_string(tinySizes.at(0).second) + " page";

    const std::string viewerFigure =
        "Viewer memory at the first page, KiB (its own: heap, stack, buffers | whole process "
        "peak, libraries included)";
    ViewerMemory small = viewerMemory(tiny, 1, 1);
    TableRow base;
    base.figure = viewerFigure;
    base.caseName = tinyName + ", s1";
    base.value = kilobytesText(small.own.median());
    base.valueRange = rangeText(small.own);
    base.beside = kilobytesText(small.whole.median());
    base.besideRange = rangeText(small.whole);
    base.print();

    double allowedKilobytes = kWindowBufferKilobytes;
    for (int subsample : {1, 12}) {
        ViewerMemory memory = viewerMemory(largest, largestPage, subsample);
        double growth = memory.own.median() - small.own.median();
        TableRow row;
        row.figure = viewerFigure;
        row.caseName = pageName + ", s" + std::to_string(subsample) + ": growth over " + tinyName;
        row.value = kilobytesText(memory.own.median());
        row.valueRange = rangeText(memory.own);
        row.beside = kilobytesText(memory.whole.median());
        row.besideRange = rangeText(memory.whole);
        row.ratio = "+" + kilobytesText(growth);
        row.target = "+<= " + kilobytesText(allowedKilobytes) + " (one window)";
        row.verdict = verdictText(growth <= allowedKilobytes,
                                  kilobytesText(growth - allowedKilobytes));
        row.print();
    }

    for (int subsample : {1, 12}) {
        RendererPeaks peaks = rendererPeaks(largest, largestPage, subsample);
        TableRow row;
        row.figure = "Renderer peak memory, KiB (one run | ddjvu -format=ppm, same window)";
        row.caseName = pageName + ", s" + std::to_string(subsample);
        row.value = kilobytesText(peaks.renderer.median());
        row.valueRange = rangeText(peaks.renderer);
        row.beside = kilobytesText(peaks.ddjvu.median());
        row.besideRange = rangeText(peaks.ddjvu);
        row.ratio = numberText(peaks.renderer.median() / peaks.ddjvu.median(), 2);
        row.print();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 9) {
        fprintf(stderr, "usage: startup_bench VIEWER PROBE REPEAT FEW_PAGES MANY_PAGES "
                        "LARGEST_DOCUMENT LARGEST_PAGE TINY_DOCUMENT\n");
        return 2;
    }
    benchViewer = argv[1];
    benchProbe = argv[2];
    benchRepeat = std::max(1, atoi(argv[3]));
    const std::string few = argv[4];
    const std::string many = argv[5];
    const std::string largest = argv[6];
    const int largestPage = atoi(argv[7]);
    const std::string tiny = argv[8];

    Started fewStarts, manyStarts;
    timeStarts(few, many, &fewStarts, &manyStarts);
    printStarts(fewStarts, manyStarts);

    // Without address-space randomisation the memory figures come out the
    // same at every run (with it they wander by tens of KiB), so a
    // difference between two cases is theirs, not chance. Children inherit it.
    if (personality(static_cast<unsigned long>(personality(0xffffffff)) | ADDR_NO_RANDOMIZE) < 0)
        fprintf(stderr, "startup_bench: address-space randomisation stays on; "
                        "the memory figures wander\n");

    // The memory runs are later starts: each document's dump made once first.
    for (const std::string& document : {largest, tiny}) {
        unlink((document + ".save").c_str());
        startViewer(document);
    }
    printMemory(largest, largestPage, tiny);
    return 0;
}
