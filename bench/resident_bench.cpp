// The renderer with its resident decoder: what one redraw costs once the
// decoder holds the document, beside the renderer decoding by itself.
//
//     resident_bench LABEL DOCUMENT DENSE_PAGE TEXT_PAGE REPEAT [QEMU SYSROOT PLUGIN ARM_TOOLS]
//
// Run in a working directory laid out like the stage. On the host it times
// a scroll's redraw (popen of the renderer to the last row, as the viewer
// reads it) beside DjVuLibre's ddjvu -format=ppm for the same window, a
// scroll while the next page is being decoded ahead, and the decoder's peak
// memory after 20 page turns. Given the emulator, the armel sysroot, the
// instruction-counting plugin and the folder of the ARM build's tools, it
// counts the ARM instructions of each redraw: the renderer's whole run plus
// the decoder's share between its marks for that request. Prints table rows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/child_run.h"
#include "bench/samples.h"
#include "bench/table_row.h"
#include "display/screen_geometry.h"
#include "document/document.h"
#include "document/render_request.h"
#include "document/shell_word.h"
#include "document/structure_dump.h"
#include "tools/decoder_settings.h"

namespace {

const char* label;
std::string document;
int repeat;

[[noreturn]] void fail(const std::string& why)
{
    fprintf(stderr, "resident_bench: %s\n", why.c_str());
    exit(1);
}

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct PageSize {
    int width = 0;
    int height = 0;
};

std::vector<PageSize> pageSizes()
{
    std::string dump = "resident-bench.dump";
    std::string command = ".tools/djvudump " + quoteForShell(document.c_str()) + " >" + dump;
    if (system(command.c_str()) != 0)
        fail("the structure tool failed on " + document);
    int32_t count = 0;
    std::vector<PageInfo*> pages;
    FILE* file = fopen(dump.c_str(), "r");
    if (file == nullptr)
        fail("no dump");
    readStructureDump(file, &count, &pages);
    fclose(file);
    std::vector<PageSize> sizes;
    for (PageInfo* page : pages) {
        sizes.push_back({page->width(), page->height()});
        delete page;
    }
    return sizes;
}

std::vector<PageSize> sizes;

// The viewer's window of `page` at `subsample`, `down` rows below the top.
RenderRequest view(int page, int subsample, int down)
{
    const PageSize& size = sizes.at(static_cast<size_t>(page - 1));
    return RenderRequest::forView(document.c_str(), page, subsample, size.width, size.height, kScreenWidth, kScreenHeight, 0,
                                  down);
}

// The renderer as the viewer runs it: popen, every row with one fread, pclose.
double redrawMilliseconds(const RenderRequest& request)
{
    std::vector<unsigned char> rows(request.byteCount());
    auto start = std::chrono::steady_clock::now();
    FILE* stream = popen(request.commandLine().c_str(), "r");
    if (stream == nullptr)
        fail("popen failed");
    size_t got = fread(rows.data(), request.pitch(), static_cast<size_t>(request.height), stream);
    int status = pclose(stream);
    double time = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (got != static_cast<size_t>(request.height) || status != 0)
        fail("the renderer failed on " + request.commandLine());
    return time;
}

double ddjvuMilliseconds(const RenderRequest& request)
{
    std::vector<std::string> command = {"ddjvu", "-format=ppm"};
    std::vector<std::string> words = request.arguments();
    command.insert(command.end(), words.begin() + 1, words.end());
    command.push_back("resident-bench.ppm");
    ChildRun run = runChild(command);
    if (!run.succeeded)
        fail(commandText(command) + ": " + run.description);
    return run.milliseconds;
}

std::string caseName(const std::string& what)
{
    return std::string(label) + ", " + what;
}

void printTimeRow(const std::string& figure, const std::string& what, const Samples& ours, const Samples& theirs,
                  double target)
{
    double ratio = ours.median() / theirs.median();
    TableRow row;
    row.figure = figure;
    row.caseName = caseName(what);
    row.value = medianText(ours);
    row.valueRange = rangeText(ours);
    row.beside = medianText(theirs);
    row.besideRange = rangeText(theirs);
    row.ratio = numberText(ratio, 3);
    if (target > 0) {
        row.target = "<= " + numberText(target, 1);
        row.verdict = verdictText(ratio <= target, numberText(ratio - target, 3));
    }
    row.print();
}

// A folder of its own for each group of decoders, so each group starts fresh.
std::string decoderFolder(const std::string& name)
{
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr)
        fail("no working directory");
    return std::string(here) + "/decoders-" + name;
}

int decoderPid(const std::string& folder)
{
    std::string command = "cat " + quoteForShell(folder.c_str()) + "/*.lock 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    int pid = 0;
    if (pipe != nullptr) {
        if (fscanf(pipe, "%d", &pid) != 1)
            pid = 0;
        pclose(pipe);
    }
    return pid;
}

long statusKilobytes(int pid, const char* field)
{
    std::istringstream status(readText("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return atol(line.c_str() + strlen(field) + 1);
    return -1;
}

void hostRows(int densePage, int textPage)
{
    setenv("DJVU320_DECODER_DIR", decoderFolder("host").c_str(), 1);
    const char* scrollFigure = "Scroll with the resident decoder, ms (popen to the last row | ddjvu -format=ppm, same window)";
    for (int page : {densePage, textPage}) {
        std::string what = "page " + std::to_string(page) + (page == densePage ? " (densest)" : " (text)") + ", s1";
        Samples ours, theirs;
        redrawMilliseconds(view(page, 1, 0)); // starts the decoder, decodes the page
        pause(1000);                           // and lets the next page decode ahead
        for (int round = 0; round < repeat; ++round) {
            RenderRequest request = view(page, 1, kCoarseVerticalStep * (1 + round % 2));
            ours.add(redrawMilliseconds(request));
            theirs.add(ddjvuMilliseconds(request));
        }
        printTimeRow(scrollFigure, what, ours, theirs, 0.1);
    }

    // A scroll that arrives while the decoder decodes the next page ahead,
    // beside one that finds it idle: on Linux the library decodes in a
    // thread of its own, at the lowest priority, and the request is served
    // at once.
    Samples during, idle;
    for (int round = 0; round < repeat; ++round) {
        int page = 2 + round % 2 * 2;
        redrawMilliseconds(view(page, 1, 0));
        pause(1000);
        redrawMilliseconds(view(page + 1, 1, 0)); // forward: the page after it comes next
        pause(310);                                // the decode ahead has just started
        during.add(redrawMilliseconds(view(page + 1, 1, kCoarseVerticalStep)));
        pause(1000);
        idle.add(redrawMilliseconds(view(page + 1, 1, 0)));
    }
    printTimeRow("Scroll while the next page decodes ahead, ms (decoding ahead | decoder idle)",
                 "s1 on pages 3 and 5, the page after decoding", during, idle, 0);

    // Peak memory after 20 page turns through the densest part.
    setenv("DJVU320_DECODER_DIR", decoderFolder("memory").c_str(), 1);
    int first = std::max(1, densePage - 10);
    for (int page = first; page < first + 21 && page <= static_cast<int>(sizes.size()); ++page) {
        redrawMilliseconds(view(page, 1, 0));
        pause(100);
    }
    redrawMilliseconds(view(densePage, 1, 0));
    pause(1000);
    int pid = decoderPid(decoderFolder("memory"));
    long peak = pid > 0 ? statusKilobytes(pid, "VmHWM:") : -1;
    if (peak < 0)
        fail("no decoder to measure");
    TableRow row;
    row.figure = "Resident decoder peak memory, MB (VmHWM, host build | its budget for decoded pages)";
    row.caseName = caseName("pages " + std::to_string(first) + " to " + std::to_string(first + 20) +
                            ", then page " + std::to_string(densePage) + ", s1");
    row.value = numberText(peak / 1024.0, 1);
    row.beside = numberText(kDecodedPageBudget / 1048576.0, 1);
    row.target = "<= 8";
    row.verdict = verdictText(peak <= 8 * 1024, numberText(peak / 1024.0 - 8, 1));
    row.print();
}

struct ArmCounter {
    std::string qemu, sysroot, plugin, tools;
    int runs = 0;

    // One renderer run under the emulator; its own count, and the file its
    // marks and any decoder it started write to.
    double run(const RenderRequest& request, const std::vector<std::string>& environment, std::string& counts)
    {
        counts = "counts-" + std::to_string(runs++) + ".txt";
        unlink(counts.c_str());
        std::vector<std::string> command = {qemu, "-L", sysroot, "-plugin", plugin + ",out=" + counts,
                                            tools + "/ddjvu"};
        std::vector<std::string> words = request.arguments();
        command.insert(command.end(), words.begin(), words.end());
        ChildRun child = runChild(command, "/dev/null", "/dev/null", environment);
        if (!child.succeeded)
            fail(commandText(command) + ": " + child.description);
        // The renderer's own total is the last line its process wrote.
        std::istringstream lines(readText(counts));
        std::string line;
        double total = -1;
        while (std::getline(lines, line))
            if (line.rfind("insncount: total ", 0) == 0)
                total = atof(line.c_str() + 17);
        return total;
    }
};

// The marks ("insncount: mark K thread T N total M") in `counts`, the
// totals in order.
std::vector<std::pair<int, double>> marks(const std::string& counts)
{
    std::vector<std::pair<int, double>> found;
    std::istringstream lines(readText(counts));
    std::string line;
    while (std::getline(lines, line)) {
        int which = 0;
        unsigned thread = 0;
        unsigned long long own = 0, total = 0;
        if (sscanf(line.c_str(), "insncount: mark %d thread %u %llu total %llu", &which, &thread, &own, &total) == 4)
            found.push_back({which, static_cast<double>(total)});
    }
    return found;
}

struct Step {
    RenderRequest request;
    int settle; // ms to wait after it
    std::string measured; // the case it is, or "" for a step that sets up
    double target;
};

void armRows(ArmCounter& counter, int densePage, int textPage)
{
    const char* figure = "ARM instructions per redraw, millions (renderer and decoder | renderer decoding in-process)";
    struct Group {
        std::string name;
        std::vector<std::string> environment;
        std::vector<Step> steps;
    };
    std::string dense = "page " + std::to_string(densePage);
    std::string text = "page " + std::to_string(textPage);
    const Group groups[] = {
        {"ahead",
         {"DJVU320_DECODER_AHEAD_MS=300"},
         {{view(densePage, 1, 0), 6000, "", 0},
          {view(densePage, 1, kCoarseVerticalStep), 200, "scroll, " + dense + " (densest), s1", 8},
          {view(densePage, 2, 0), 200, "zoom s1 to s2, " + dense, 15},
          {view(densePage, 4, 0), 200, "", 0},
          {view(densePage, 12, 0), 6000, "zoom s4 to s12, " + dense, 40},
          {view(densePage + 1, 1, 0), 6000, "page turn decoded ahead, " + dense + " to " + std::to_string(densePage + 1) + ", s1", 7},
          {view(textPage, 1, 0), 6000, "", 0},
          {view(textPage, 1, kCoarseVerticalStep), 200, "scroll, " + text + " (text), s1", 3}}},
        {"no-ahead",
         {"DJVU320_DECODER_AHEAD_MS=0"},
         {{view(densePage, 1, 0), 200, "", 0},
          {view(densePage + 1, 1, 0), 200, "page turn not decoded ahead, " + dense + " to " + std::to_string(densePage + 1) + ", s1", 0}}},
    };
    for (const Group& group : groups) {
        std::vector<std::string> environment = group.environment;
        environment.push_back("DJVU320_DECODER_DIR=" + decoderFolder("arm-" + group.name));
        environment.push_back("DJVU320_DECODER_MARKS=1");
        std::string decoderCounts;
        size_t marksSeen = 0;
        for (const Step& step : group.steps) {
            std::string counts;
            double client = counter.run(step.request, environment, counts);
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
            double alone = counter.run(step.request, {"DJVU320_DECODER=off"}, ignored);
            double total = (client + decoder) / 1e6;
            TableRow row;
            row.figure = figure;
            row.caseName = caseName(step.measured);
            row.value = numberText(total, 1);
            row.valueRange = "renderer " + numberText(client / 1e6, 1) + " + decoder " + numberText(decoder / 1e6, 1);
            row.beside = numberText(alone / 1e6, 1);
            row.ratio = numberText(total / (alone / 1e6), 3);
            if (step.target > 0) {
                row.target = "<= " + numberText(step.target, 0);
                row.verdict = verdictText(total <= step.target, numberText(total - step.target, 1));
            }
            row.print();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 10) {
        fprintf(stderr, "usage: resident_bench LABEL DOCUMENT DENSE_PAGE TEXT_PAGE REPEAT [QEMU SYSROOT PLUGIN ARM_TOOLS]\n");
        return 2;
    }
    label = argv[1];
    document = argv[2];
    int densePage = atoi(argv[3]);
    int textPage = atoi(argv[4]);
    repeat = std::max(1, atoi(argv[5]));
    sizes = pageSizes();
    if (densePage < 1 || densePage >= static_cast<int>(sizes.size()) || textPage < 1 ||
        textPage > static_cast<int>(sizes.size()))
        fail("pages out of the document");
    // Decoders end with this process; they must not end idle between steps.
    setenv("DJVU320_DECODER_IDLE", "600", 1);
    if (argc == 10) {
        ArmCounter counter{argv[6], argv[7], argv[8], argv[9]};
        armRows(counter, densePage, textPage);
    }
    hostRows(densePage, textPage);
    return 0;
}
