// `make bench`: every benchmark, measured in one run on the built stage and
// printed as one table with a closing note on the targets; progress goes to
// standard error.
//
//     bench                            everything
//     bench redraw LABEL DOCUMENT PAGE TINY | bench scan PAGES
//                                      the parts that need a process of their own
//     bench device-ahead-wait [TOOLS]  the press during a decode ahead by itself
//                                      (resident_bench.cpp; make bench runs it too),
//                                      counted as well where the counter is there;
//                                      TOOLS by default build-gp2x/stage/.tools
//     bench device-failed-page         a page the device cannot decode, by itself
//                                      (resident_bench.cpp; make bench runs it too)
//     bench device-photo               the 6780 x 9148 photo page on the device, by
//                                      itself (resident_bench.cpp; make bench runs it
//                                      too, where ../shared is there)
//     bench device-decoder-memory      the device decoder's heap peak over a long
//                                      reading, by itself (resident_bench.cpp; make
//                                      bench runs it too)
//     bench device-memory              the device programs' heap extents on the
//                                      pages the device must show, and a page turn
//                                      onto an A4 colour page read ahead, by themselves
//                                      (resident_bench.cpp; make bench runs them too)
//
//     DOCS      the real documents (default: ../shared/docs beside the
//               repository): djvu3spec.djvu (300 dpi), djvulibre-book-en.djvu
//               (400 dpi), lizard2002.djvu (2 pages); every .djvu there
//               competes for the largest page. Without them only the scan
//               rows are measured.
//     REPEAT    timed runs behind each median (default 15)
//     SWEEP_PRESSES when set, every press of the device sweeps on standard
//               error: its sweep, its window and its instructions
//     GP2X_BUILD the device build whose renderer is counted under
//               scripts/gp2x-emulator (default: build-gp2x, as make test-gp2x
//               leaves it)
//     INSNCOUNT the instruction-counting qemu plugin's source folder
//               (default: ../shared/tools/arm-insn-count beside the repository)
//     LAGS      the lags between requests for the press during a decode
//               ahead, in seconds

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <thread>

#include "bench/bench.h"

namespace fs = std::filesystem;

namespace {

const std::string kRepository = BENCH_SOURCE_DIR;
const std::map<std::string, std::string> kDecoderOff = {{"DJVU320_DECODER", "off"}};
// The document whose colour pages decode slowest, for the press during a
// decode ahead, and the lags after an answer it tries by default.
const char* const kSlowColourPages = "lizard2003-navm.djvu";
const char* const kLags = "0.25 0.26 0.27 0.28 0.29 0.30 0.31";
// The largest page of the documents made by other encoders, a photo page of
// 6780 x 9148: measured by the device's memory rows when it is there.
const std::string kPhotoPage = kRepository + "/../shared/corpus/peer/big-scanned-page.djvu";
// Every device program runs under the emulator the way the device tests run it.
const std::string kEmulator = kRepository + "/scripts/gp2x-emulator";
constexpr double kTimeTarget = 0.35, kDumpTimeTarget = 1.10, kInstructionTarget = 0.30;

std::string setting(const char* name, const std::string& otherwise)
{
    const char* value = getenv(name);
    return fs::absolute(value != nullptr && *value != '\0' ? value : otherwise).lexically_normal();
}

std::string lags()
{
    return getenv("LAGS") != nullptr ? getenv("LAGS") : kLags;
}

void say(const std::string& what)
{
    fprintf(stderr, "bench: %s\n", what.c_str());
}

// The renderer (decoding by itself) or the structure tool, beside DjVuLibre's own.
struct ToolCase {
    std::string label;
    std::vector<std::string> ours, theirs;
    bool renderer = true;
};

// The window in the middle of `page` at s1 and s12 (the instruction rows),
// or at s1, s2, s4 and s12 (the tools' rows).
std::vector<ToolCase> middleCases(Bench& bench, const std::string& document, int page,
                                  const std::vector<int>& subsamples, const std::string& label)
{
    std::vector<ToolCase> cases;
    for (int subsample : subsamples) {
        RenderRequest middle = bench.middleWindow(document, page, subsample);
        cases.push_back({label + std::to_string(subsample), rendererCommand(middle), ddjvuCommand(middle)});
    }
    return cases;
}

std::string verdict(double ratio, double target, bool strictly = false)
{
    return verdictText(strictly ? ratio < target : ratio <= target, numberText(std::abs(ratio - target), 2));
}

void toolRows(Bench& bench, const ToolCase& tool)
{
    Bench::Paired runs = bench.paired(tool.ours, tool.theirs, kDecoderOff);
    double timeTarget = tool.renderer ? kTimeTarget : kDumpTimeTarget;
    double peak = runs.oursPeak.median() / runs.theirsPeak.median();
    double ours = bench.instructions(tool.ours), theirs = bench.instructions(tool.theirs);
    bench.rows.push_back(comparedRow("Tools: whole-process time, ms (ours | DjVuLibre's, paired runs)", tool.label,
                                     runs.ours, runs.theirs, 2, timeTarget, numberText(timeTarget, 2)));
    bench.rows.push_back({"Tools: peak memory, kB (ours | DjVuLibre's)", tool.label, numberText(runs.oursPeak.median(), 0),
                          "", numberText(runs.theirsPeak.median(), 0), "", numberText(peak, 2),
                          tool.renderer ? "< 1" : "", tool.renderer ? verdict(peak, 1, true) : ""});
    bench.rows.push_back({"Tools: instructions, millions (ours | DjVuLibre's, callgrind)", tool.label,
                          numberText(ours / 1e6, 1), "", numberText(theirs / 1e6, 1), "", numberText(ours / theirs, 2),
                          tool.renderer ? "<= " + numberText(kInstructionTarget, 2) : "",
                          tool.renderer ? verdict(ours / theirs, kInstructionTarget) : ""});
}

// The device build's tools, the emulator and the instruction counter, when all are there.
DeviceCounting deviceCounting(const Bench& bench)
{
    std::string device = setting("GP2X_BUILD", kRepository + "/build-gp2x");
    std::string counter = setting("INSNCOUNT", kRepository + "/../shared/tools/arm-insn-count");
    std::string plugin = std::string(BENCH_BUILD_DIR) + "/libinsncount.so";
    if (!fs::exists(device + "/stage/.tools/ddjvu") || !fs::exists(counter + "/insncount.c") ||
        programPath("qemu-arm").empty()) {
        say("no device build in " + device + " (make test-gp2x) or no instruction counter in " + counter +
            ": ARM counts and the press during a decode ahead left out");
        return {};
    }
    bench.run({"gcc", "-O2", "-shared", "-fPIC", "-o", plugin, counter + "/insncount.c"});
    return {kEmulator, plugin, device + "/stage/.tools"};
}

// The device build and the counter, for the modes that measure nothing else.
DeviceCounting requiredDeviceCounting(const Bench& bench)
{
    DeviceCounting device = deviceCounting(bench);
    if (device.tools.empty())
        fail("no device build or instruction counter");
    return device;
}

// The pages whose windows are held to the page rendered whole: the 300 dpi
// book's densest page and a text page, the colour pages of the lizard
// book, and a page of the Russian book, where they are there.
std::vector<std::pair<std::string, int>> fidelityPages(const Bench& bench, const std::string& book, int densest)
{
    std::vector<std::pair<std::string, int>> pages = {{book, densest}, {book, textPage(bench, book)}};
    if (fs::exists(kSlowColourPages))
        pages.insert(pages.end(), {{kSlowColourPages, 4}, {kSlowColourPages, 5}});
    if (fs::exists("djvulibre-book-ru.djvu"))
        pages.push_back({"djvulibre-book-ru.djvu", 39});
    return pages;
}

void measureAll(Bench& bench, const std::string& docs, const DeviceCounting& device)
{
    const std::string few = "lizard2002.djvu", book300 = "djvu3spec.djvu", book400 = "djvulibre-book-en.djvu";
    // The largest page of all the documents there are, each linked in, so
    // that its dump and reading position land here.
    std::string largest;
    int largestPage = 0;
    long largestPixels = 0;
    for (const auto& entry : fs::directory_iterator(docs))
        if (entry.path().extension() == ".djvu") {
            fs::create_symlink(entry.path(), entry.path().filename());
            const auto& sizes = bench.pageSizes(entry.path().filename());
            for (size_t page = 0; page < sizes.size(); ++page)
                if (long{sizes[page].first} * sizes[page].second > largestPixels) {
                    largestPixels = long{sizes[page].first} * sizes[page].second;
                    std::tie(largest, largestPage) = std::pair{entry.path().filename(), static_cast<int>(page) + 1};
                }
        }
    int page300 = densestPage(bench, book300), page400 = densestPage(bench, book400);
    printf("Medians of %d runs, min-max beside. 300 dpi: %s page %d; 400 dpi: %s page %d (each its page with the "
           "most data); largest page: %s page %d.\n",
           bench.repeat, book300.c_str(), page300, book400.c_str(), page400, largest.c_str(), largestPage);
    fflush(stdout);

    say("instruction counts (callgrind)");
    std::vector<ToolCase> counted = middleCases(bench, book300, page300, {1, 12}, "300 dpi, page " + std::to_string(page300) + ", s");
    for (const ToolCase& tool : middleCases(bench, book400, page400, {1, 12}, "400 dpi, page " + std::to_string(page400) + ", s"))
        counted.push_back(tool);
    std::vector<ToolCase> tools = middleCases(bench, book300, 1, {1, 2, 4, 12}, "ddjvu djvu3spec p1 300 dpi S=");
    for (const ToolCase& tool : middleCases(bench, book400, 1, {1, 2, 4, 12}, "ddjvu djvulibre-book-en p1 400 dpi S="))
        tools.push_back(tool);
    tools.push_back({"djvudump " + book300, {".tools/djvudump", book300}, {"djvudump", book300}, false});
    std::vector<std::vector<std::string>> commands;
    for (const auto& group : {counted, tools})
        for (const ToolCase& tool : group)
            commands.insert(commands.end(), {tool.ours, tool.theirs});
    bench.countInstructions(commands, kDecoderOff);
    for (const ToolCase& tool : counted) {
        double ours = bench.instructions(tool.ours), theirs = bench.instructions(tool.theirs);
        bench.rows.push_back({"Instructions, millions (one renderer run | ddjvu -format=ppm, same window)",
                              tool.label + ", window in the middle", numberText(ours / 1e6, 1), "",
                              numberText(theirs / 1e6, 1), "", numberText(ours / theirs, 2), "", ""});
    }

    for (auto [label, document, page] : {std::tuple{"300 dpi", book300, page300}, std::tuple{"400 dpi", book400, page400}}) {
        say(std::string("redraw latency and where it goes, ") + label);
        bench.runMode({"redraw", label, document, std::to_string(page), "tiny.djvu"});
    }
    say("the renderer with its resident decoder");
    residentRows(bench, "300 dpi", book300, page300, textPage(bench, book300), device);
    say("windows cut from the decoder's regions against the page");
    fidelityRows(bench, fidelityPages(bench, book300, page300));
    if (!device.tools.empty() && fs::exists(kSlowColourPages)) {
        say("a press during a decode ahead on the device build");
        deviceAheadWait(bench, device, kSlowColourPages, lags());
    }
    if (!device.tools.empty()) {
        say("the device build's memory budget");
        deviceMemoryBudgetRows(bench, device, kPhotoPage, book300);
    }
    if (!device.tools.empty() && fs::exists(kPhotoPage)) {
        say("the photo page on the device build");
        devicePhotoPageRows(bench, device, kPhotoPage);
    }
    say("start-up and peak memory");
    startupRows(bench, stageDir() + "/djvu320", BENCH_PROBE, few, book300, largest, largestPage, "tiny.djvu");
    say("scan cost");
    scanRows(bench, {10, 1000, 100000});
    say("the tools against DjVuLibre's");
    for (const ToolCase& tool : tools)
        toolRows(bench, tool);
}

int measure(Bench& bench)
{
    const std::string docs = setting("DOCS", kRepository + "/../shared/docs");
    for (const std::string& file : {stageDir() + "/djvu320", stageDir() + "/.tools/ddjvu", std::string(BENCH_PROBE)})
        if (!fs::exists(file))
            fail("missing " + file + ": run make first");
    for (const char* tool : {"ddjvu", "djvudump", "cjb2", "valgrind"})
        if (programPath(tool).empty())
            fail(std::string("no ") + tool + ": scripts/install-deps installs it");
    bool haveDocs = true;
    for (const char* name : {"djvu3spec.djvu", "djvulibre-book-en.djvu", "lizard2002.djvu"})
        haveDocs = haveDocs && fs::exists(docs + "/" + name);
    DeviceCounting device = haveDocs ? deviceCounting(bench) : DeviceCounting{};

    // The working directory a user's stage gives the viewer, and a page of
    // 40 x 30 pixels, a frame around white: what the renderer costs when there
    // is next to nothing to decode.
    static ScratchDir work;
    layOutStage(work);
    fs::current_path(work.path);
    std::string bitmap = "P1\n40 30\n";
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            bitmap += std::string(x == 0 || y == 0 || x == 39 || y == 29 ? "1" : "0") + (x == 39 ? "\n" : " ");
    writeFile("tiny.pbm", bitmap);
    bench.run({"cjb2", "tiny.pbm", "tiny.djvu"});

    char date[64];
    time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y-%m-%d %H:%M", localtime(&now));
    std::string cpu;
    for (const std::string& line : splitLines(readFile("/proc/cpuinfo")))
        if (cpu.empty() && line.rfind("model name", 0) == 0)
            cpu = ":" + line.substr(line.find(':') + 1);
    printf("djvu320 benchmarks, %s, %u cores%s\n", date, std::thread::hardware_concurrency(), haveDocs ? cpu.c_str() : "");
    if (haveDocs) {
        measureAll(bench, docs, device);
    } else {
        printf("NO DOCUMENTS: %s lacks djvu3spec.djvu, djvulibre-book-en.djvu or lizard2002.djvu.\n"
               "Only the scan rows are measured; set DOCS to a folder that holds them for the rest.\n", docs.c_str());
        say("scan cost");
        scanRows(bench, {10, 1000, 100000});
    }
    printTable(bench.rows);
    if (!haveDocs)
        printf("Not measured, for want of the documents: redraw latency, where a redraw goes, start-up, memory, "
               "instructions and the tools' own rows.\n");
    return 0;
}

// The modes that measure one book by themselves work in a scratch stage
// holding a copy of it.
void workBeside(const std::string& book)
{
    static ScratchDir work;
    layOutStage(work);
    std::string document = setting("DOCS", kRepository + "/../shared/docs") + "/" + book;
    std::error_code failed;
    if (!fs::copy_file(document, work / book, failed))
        fail("no " + document);
    fs::current_path(work.path);
}

} // namespace

int main(int argc, char** argv)
{
    // One heap for every thread, so what the instruction counts' threads
    // held goes back with the rest before each child (see Bench::run).
    mallopt(M_ARENA_MAX, 1);
    static Bench bench;
    bench.repeat = std::max(1, atoi(getenv("REPEAT") != nullptr ? getenv("REPEAT") : "15"));
    bench.self = fs::canonical("/proc/self/exe");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 5 && arguments[0] == "redraw") {
        redrawRows(bench, arguments[1], arguments[2], atoi(arguments[3].c_str()), arguments[4]);
        for (const TableRow& row : bench.rows)
            printf("%s\n", row.line().c_str());
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "scan")
        return scanOnce(atoi(arguments[1].c_str()));
    if (!arguments.empty() && arguments.size() <= 2 && arguments[0] == "device-ahead-wait") {
        std::string document = setting("DOCS", kRepository + "/../shared/docs") + "/" + kSlowColourPages;
        // The instruction counter too, when it and a device build are there.
        DeviceCounting device = {kEmulator, deviceCounting(bench).plugin,
                                 fs::absolute(arguments.size() == 2 ? arguments[1]
                                                                    : kRepository + "/build-gp2x/stage/.tools")};
        static ScratchDir work;
        std::error_code failed;
        if (!fs::copy_file(document, work / kSlowColourPages, failed))
            fail("no " + document);
        fs::current_path(work.path);
        deviceAheadWait(bench, device, kSlowColourPages, lags());
        printTable(bench.rows);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "decoder-faults") {
        const std::string document = "djvu3spec.djvu";
        workBeside(document);
        decoderFaultRows(bench, "300 dpi", document, densestPage(bench, document));
        printTable(bench.rows);
        return 0;
    }
    if (!arguments.empty() && arguments.size() <= 2 && arguments[0] == "device-pause") {
        const std::string book = "djvu3spec.djvu";
        DeviceCounting device = deviceCounting(bench);
        if (device.tools.empty())
            return 1;
        workBeside(book);
        devicePauseRow(bench, device, book, densestPage(bench, book),
                       arguments.size() == 2 ? atoi(arguments[1].c_str()) : 300);
        printTable(bench.rows);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "device-sweeps") {
        const std::string book = "djvu3spec.djvu";
        DeviceCounting device = requiredDeviceCounting(bench);
        workBeside(book);
        deviceSweepRows(bench, "300 dpi", book, densestPage(bench, book), textPage(bench, book), device);
        printTable(bench.rows);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "device-decoder-memory") {
        const std::string book = "djvu3spec.djvu";
        DeviceCounting device = requiredDeviceCounting(bench);
        workBeside(book);
        setenv("DJVU320_DECODER_IDLE", "600", 1);
        deviceMemoryRow(bench, "300 dpi", book, densestPage(bench, book), device);
        printTable(bench.rows);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "fidelity") {
        const std::string book = "djvu3spec.djvu";
        workBeside(book);
        std::string docs = setting("DOCS", kRepository + "/../shared/docs");
        for (const char* other : {kSlowColourPages, "djvulibre-book-ru.djvu"})
            if (fs::exists(docs + "/" + other))
                fs::create_symlink(docs + "/" + other, other);
        fidelityRows(bench, fidelityPages(bench, book, densestPage(bench, book)));
        printTable(bench.rows);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "device-failed-page") {
        DeviceCounting device = requiredDeviceCounting(bench);
        static ScratchDir work;
        fs::current_path(work.path);
        deviceFailedPageRows(bench, device);
        printTable(bench.rows);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "device-photo") {
        DeviceCounting device = requiredDeviceCounting(bench);
        if (!fs::exists(kPhotoPage))
            fail("no photo page at " + kPhotoPage);
        static ScratchDir work;
        layOutStage(work);
        fs::current_path(work.path);
        devicePhotoPageRows(bench, device, kPhotoPage);
        printTable(bench.rows);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "device-memory") {
        const std::string book = "djvu3spec.djvu";
        DeviceCounting device = requiredDeviceCounting(bench);
        workBeside(book);
        deviceMemoryBudgetRows(bench, device, kPhotoPage, book);
        printTable(bench.rows);
        return 0;
    }
    if (!arguments.empty()) {
        fprintf(stderr, "usage: bench [redraw LABEL DOCUMENT PAGE TINY | scan PAGES | device-ahead-wait [TOOLS] | "
                        "decoder-faults | device-pause [SECONDS] | device-failed-page | device-photo | "
                        "device-sweeps | device-memory | device-decoder-memory | fidelity]\n");
        return 2;
    }
    return measure(bench);
}
