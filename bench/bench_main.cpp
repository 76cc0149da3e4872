// `make bench`: every benchmark, measured in one run on the built stage and
// printed as one table with a closing note on the targets.
//
//     bench                      everything; progress on standard error
//     bench redraw LABEL DOCUMENT PAGE TINY
//     bench scan PAGES           the modes that need a process of their own
//     bench device-ahead-wait [TOOLS]  by itself: see resident_bench.cpp
//                                (TOOLS: default build-gp2x-tests/device-stage/.tools;
//                                DOCS as below, LAGS the lags in seconds)
//
//     DOCS      the real documents (default: ../shared/docs beside the
//               repository): djvu3spec.djvu (300 dpi), djvulibre-book-en.djvu
//               (400 dpi), lizard2002.djvu (2 pages); every .djvu there
//               competes for the largest page. Without them only the scan
//               rows are measured.
//     REPEAT    timed runs behind each median (default 15)
//     ARM_BUILD the ARM build whose renderer is counted under qemu-arm
//               (default: build-arm, as make test-arm leaves it)
//     INSNCOUNT the instruction-counting qemu plugin's source folder
//               (default: ../shared/tools/arm-insn-count beside the repository)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <thread>
#include <unistd.h>

#include "bench/bench.h"

namespace fs = std::filesystem;

namespace {

std::string setting(const char* name, const std::string& otherwise)
{
    const char* value = getenv(name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

void say(const std::string& what)
{
    fprintf(stderr, "bench: %s\n", what.c_str());
}

// A page of 40 x 30 pixels, a frame around white: what the renderer costs
// when there is next to nothing to decode.
void makeTinyDocument(const Bench& bench)
{
    std::string bitmap = "P1\n40 30\n";
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            bitmap += (x == 0 || y == 0 || x == 39 || y == 29) ? (x == 39 ? "1\n" : "1 ") : "0 ";
    writeFile("tiny.pbm", bitmap);
    bench.run({"cjb2", "tiny.pbm", "tiny.djvu"});
}

// The figures the two programs of .tools give beside DjVuLibre's own: the
// renderer on a window in the middle of page `page` of each document at
// four subsamples, the structure tool on a whole book.
struct ToolCase {
    std::string label;
    std::vector<std::string> ours, theirs;
    bool renderer;
};

constexpr double kTimeTarget = 0.35, kInstructionTarget = 0.30, kDumpTimeTarget = 1.10;
const std::map<std::string, std::string> kDecoderOff = {{"DJVU320_DECODER", "off"}};

std::vector<ToolCase> toolCases(Bench& bench, const std::vector<std::pair<std::string, int>>& documents)
{
    std::vector<ToolCase> cases;
    for (const auto& [document, dpi] : documents)
        for (int subsample : {1, 2, 4, 12}) {
            RenderRequest middle = bench.middleWindow(document, 1, subsample);
            cases.push_back({"ddjvu " + fs::path(document).stem().string() + " p1 " + std::to_string(dpi) +
                                 " dpi S=" + std::to_string(subsample),
                             rendererCommand(middle), ddjvuCommand(middle), true});
        }
    const std::string& book = documents.front().first;
    cases.push_back({"djvudump " + book, {".tools/djvudump", book}, {"djvudump", book}, false});
    return cases;
}

std::string verdict(double ratio, double target, bool strictly = false)
{
    return verdictText(strictly ? ratio < target : ratio <= target, numberText(std::abs(ratio - target), 2));
}

void instructionRows(Bench& bench, const std::string& label, const std::string& document, int page)
{
    for (int subsample : {1, 12}) {
        RenderRequest middle = bench.middleWindow(document, page, subsample);
        double ours = bench.instructions(rendererCommand(middle)), theirs = bench.instructions(ddjvuCommand(middle));
        bench.rows.push_back({"Instructions, millions (one renderer run | ddjvu -format=ppm, same window)",
                              label + ", page " + std::to_string(page) + ", s" + std::to_string(subsample) +
                                  ", window in the middle",
                              numberText(ours / 1e6, 1), "", numberText(theirs / 1e6, 1), "",
                              numberText(ours / theirs, 2), "", ""});
    }
}

// The ARM build's tools, the sysroot and the instruction counter, when all are there.
std::vector<std::string> armCounting(const Bench& bench, const std::string& repo)
{
    std::string arm = setting("ARM_BUILD", repo + "/build-arm");
    std::string counter = setting("INSNCOUNT", repo + "/../shared/tools/arm-insn-count");
    std::string plugin = std::string(BENCH_BUILD_DIR) + "/libinsncount.so";
    if (fs::exists(arm + "/stage/.tools/ddjvu") && fs::is_directory(arm + "/sysroot") &&
        fs::exists(counter + "/insncount.c") && !programPath("qemu-arm").empty()) {
        bench.run({"gcc", "-O2", "-shared", "-fPIC", "-o", plugin, counter + "/insncount.c"});
        return {"qemu-arm", fs::absolute(arm + "/sysroot"), plugin, fs::absolute(arm + "/stage/.tools")};
    }
    say("no ARM build in " + arm + " (make test-arm) or no instruction counter in " + counter +
        ": ARM counts left out");
    return {};
}

int runAll(Bench& bench)
{
    const std::string repo = BENCH_SOURCE_DIR;
    const std::string docs = fs::absolute(setting("DOCS", repo + "/../shared/docs")).lexically_normal();
    const std::string few = "lizard2002.djvu", book300 = "djvu3spec.djvu", book400 = "djvulibre-book-en.djvu";
    for (const std::string& file : {stageDir() + "/djvu320", stageDir() + "/.tools/ddjvu", std::string(BENCH_PROBE)})
        if (!fs::exists(file))
            fail("missing " + file + ": run make first");
    for (const char* tool : {"ddjvu", "djvudump", "cjb2", "valgrind"})
        if (programPath(tool).empty())
            fail(std::string("no ") + tool + ": scripts/install-deps installs it");
    bool haveDocs = fs::exists(docs + "/" + few) && fs::exists(docs + "/" + book300) && fs::exists(docs + "/" + book400);

    // The working directory a user's stage gives the viewer, the documents
    // linked in, so their dumps and reading positions land here.
    static ScratchDir work;
    layOutStage(work);
    fs::current_path(work.path);
    makeTinyDocument(bench);

    char date[64];
    time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y-%m-%d %H:%M", localtime(&now));
    std::string cpu;
    for (const std::string& line : splitLines(readFile("/proc/cpuinfo")))
        if (cpu.empty() && line.rfind("model name", 0) == 0)
            cpu = line.substr(line.find(':') + 1);
    printf("djvu320 benchmarks, %s, %u cores%s\n", date, std::thread::hardware_concurrency(),
           haveDocs ? (":" + cpu).c_str() : "");
    if (!haveDocs) {
        printf("NO DOCUMENTS: %s lacks %s, %s or %s.\n", docs.c_str(), book300.c_str(), book400.c_str(), few.c_str());
        printf("Only the scan rows are measured; set DOCS to a folder that holds them for the rest.\n");
    } else {
        // The largest page of all the documents there are.
        std::string largest;
        int largestPage = 0;
        long largestPixels = 0;
        for (const auto& entry : fs::directory_iterator(docs)) {
            if (entry.path().extension() != ".djvu")
                continue;
            std::string name = entry.path().filename();
            fs::create_symlink(entry.path(), name);
            const auto& sizes = bench.pageSizes(name);
            for (size_t page = 0; page < sizes.size(); ++page)
                if (long{sizes[page].first} * sizes[page].second > largestPixels) {
                    largestPixels = long{sizes[page].first} * sizes[page].second;
                    largest = name;
                    largestPage = static_cast<int>(page) + 1;
                }
        }
        int page300 = densestPage(bench, book300), page400 = densestPage(bench, book400);
        printf("Medians of %d runs, min-max beside. 300 dpi: %s page %d; 400 dpi: %s page %d (each its page with "
               "the most data); largest page: %s page %d.\n",
               bench.repeat, book300.c_str(), page300, book400.c_str(), page400, largest.c_str(), largestPage);
        fflush(stdout);

        say("instruction counts (callgrind)");
        std::vector<ToolCase> tools = toolCases(bench, {{book300, 300}, {book400, 400}});
        std::vector<std::vector<std::string>> commands;
        for (auto [document, page] : {std::pair{book300, page300}, std::pair{book400, page400}})
            for (int subsample : {1, 12}) {
                RenderRequest middle = bench.middleWindow(document, page, subsample);
                commands.push_back(rendererCommand(middle));
                commands.push_back(ddjvuCommand(middle));
            }
        for (const ToolCase& tool : tools) {
            commands.push_back(tool.ours);
            commands.push_back(tool.theirs);
        }
        bench.countInstructions(commands, kDecoderOff);
        instructionRows(bench, "300 dpi", book300, page300);
        instructionRows(bench, "400 dpi", book400, page400);

        for (auto [label, document, page] : {std::tuple{"300 dpi", book300, page300}, std::tuple{"400 dpi", book400, page400}}) {
            say(std::string("redraw latency and where it goes, ") + label);
            bench.runMode({"redraw", label, document, std::to_string(page), "tiny.djvu"});
        }

        say("the renderer with its resident decoder");
        residentRows(bench, "300 dpi", book300, page300, textPage(bench, book300), armCounting(bench, repo));

        say("start-up and peak memory");
        startupRows(bench, stageDir() + "/djvu320", BENCH_PROBE, few, book300, largest, largestPage, "tiny.djvu");

        say("scan cost");
        scanRows(bench, {10, 1000, 100000});

        say("the tools against DjVuLibre's");
        for (const ToolCase& tool : tools) {
            Bench::Paired runs = bench.paired(tool.ours, tool.theirs, kDecoderOff);
            double time = runs.ours.median() / runs.theirs.median();
            double timeTarget = tool.renderer ? kTimeTarget : kDumpTimeTarget;
            double peak = runs.oursPeak.median() / runs.theirsPeak.median();
            double count = bench.instructions(tool.ours) / bench.instructions(tool.theirs);
            bench.rows.push_back({"Tools: whole-process time, ms (ours | DjVuLibre's, paired runs)", tool.label,
                                  numberText(runs.ours.median(), 2), rangeText(runs.ours), numberText(runs.theirs.median(), 2),
                                  rangeText(runs.theirs), numberText(time, 2), "<= " + numberText(timeTarget, 2),
                                  verdict(time, timeTarget)});
            bench.rows.push_back({"Tools: peak memory, kB (ours | DjVuLibre's)", tool.label,
                                  numberText(runs.oursPeak.median(), 0), "", numberText(runs.theirsPeak.median(), 0), "",
                                  numberText(peak, 2), tool.renderer ? "< 1" : "", tool.renderer ? verdict(peak, 1, true) : ""});
            bench.rows.push_back({"Tools: instructions, millions (ours | DjVuLibre's, callgrind)", tool.label,
                                  numberText(bench.instructions(tool.ours) / 1e6, 1), "",
                                  numberText(bench.instructions(tool.theirs) / 1e6, 1), "", numberText(count, 2),
                                  tool.renderer ? "<= " + numberText(kInstructionTarget, 2) : "",
                                  tool.renderer ? verdict(count, kInstructionTarget) : ""});
        }
    }
    if (!haveDocs) {
        say("scan cost");
        scanRows(bench, {10, 1000, 100000});
    }
    printTable(bench.rows);
    if (!haveDocs)
        printf("Not measured, for want of the documents: redraw latency, where a redraw goes, start-up, memory, "
               "instructions and the tools' own rows.\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // One heap for every thread, so what the instruction counts' threads
    // held goes back with the rest before each child (see Bench::run).
    mallopt(M_ARENA_MAX, 1);
    static Bench bench;
    bench.repeat = std::max(1, atoi(setting("REPEAT", "15").c_str()));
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
    if (arguments.size() <= 2 && !arguments.empty() && arguments[0] == "device-ahead-wait") {
        std::string docs = setting("DOCS", std::string(BENCH_SOURCE_DIR) + "/../shared/docs");
        std::string tools = fs::absolute(arguments.size() == 2 ? arguments[1]
                                                              : BENCH_SOURCE_DIR "/build-gp2x-tests/device-stage/.tools");
        if (!fs::exists(docs + "/lizard2003-navm.djvu"))
            fail("no " + docs + "/lizard2003-navm.djvu");
        static ScratchDir work;
        fs::copy_file(docs + "/lizard2003-navm.djvu", work / "lizard2003-navm.djvu");
        fs::current_path(work.path);
        return deviceAheadWait(bench, tools, "lizard2003-navm.djvu",
                               setting("LAGS", "0.25 0.26 0.27 0.28 0.29 0.30 0.31"));
    }
    if (!arguments.empty()) {
        fprintf(stderr, "usage: bench [redraw LABEL DOCUMENT PAGE TINY | scan PAGES | device-ahead-wait [TOOLS]]\n");
        return 2;
    }
    return runAll(bench);
}
