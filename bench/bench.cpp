/*
 * Runs the programs under measurement as child processes and turns their time, peak memory and
 * printed text into figures for the benchmark's tables. Commands started through Bench::run end
 * the whole benchmark on failure, so callers use the results unchecked. Page sizes and instruction
 * counts are kept in the Bench object: sizes are read on first use, while counts have to be
 * collected before they are asked for. The free functions choose pages by their data, build
 * renderer and ddjvu command lines from one request, and find or end resident decoders.
 */
#include "bench/bench.h"

#include "protocol/segment_window.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <regex>
#include <thread>

#include "display/screen_geometry.h"
#include "document/structure_dump.h"
#include "viewer/page_view.h"

// Since the reason goes to standard error and the status is 1, a failure in a mode started by
// runMode() makes the parent's run() fail too and repeat the reason.
void fail(const std::string& why)
{
    fprintf(stderr, "bench: %s\n", why.c_str());
    exit(1);
}

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// `start` is in seconds, the result in milliseconds.
double millisecondsSince(double start)
{
    return (monotonicSeconds() - start) * 1000;
}

ProcessResult Bench::run(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment) const
{
    std::vector<std::string> resolved = argv;
    // Only the copy gets the full path; the messages below keep the name the caller gave. argv
    // must hold at least the program.
    resolved[0] = programPath(argv[0]);
    if (resolved[0].empty())
        fail("no " + argv[0] + ": scripts/install-deps installs it");
    ProcessOptions options;
    options.environment = environment;
    options.separateErrors = true;
    options.seconds = 600;
    // A child's peak counts what it holds of this process between the fork
    // and its exec: give back what is free first.
    malloc_trim(0);
    ProcessResult result = runProgram(resolved, ".", options);
    if (!result.exited || result.exitStatus != 0) {
        std::string command;
        for (const std::string& word : argv)
            command += " " + word;
        // Keeps the last 2000 characters of the complaints: of 5000, those from 3000 on.
        fail("failed:" + command + "\n" + result.errors.substr(result.errors.size() > 2000 ? result.errors.size() - 2000 : 0));
    }
    return result;
}

void Bench::runMode(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {self};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The child learns the repeat count from REPEAT. Lines of its output that do not parse as a
    // row are dropped.
    for (const std::string& line : splitLines(run(command, {{"REPEAT", std::to_string(repeat)}}).output)) {
        TableRow row;
        if (TableRow::parse(line, &row))
            rows.push_back(row);
    }
}

Bench::Paired Bench::paired(const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                            const std::map<std::string, std::string>& environment) const
{
    Paired result;
    // Rounds below zero are run but not recorded: a repeat of 15 makes 18 rounds and 15 samples on
    // each side.
    for (int round = -3; round < repeat; ++round) {
        ProcessResult mine = run(ours, environment);
        ProcessResult other = run(theirs, environment);
        if (round < 0)
            continue;
        result.ours.add(mine.seconds * 1000);
        result.theirs.add(other.seconds * 1000);
        result.oursPeak.add(static_cast<double>(mine.peakKilobytes));
        result.theirsPeak.add(static_cast<double>(other.peakKilobytes));
    }
    return result;
}

void Bench::countInstructions(const std::vector<std::vector<std::string>>& commands,
                              const std::map<std::string, std::string>& environment)
{
    // Leaves out commands counted by an earlier call and repeats within this one. The key is the
    // command without its environment.
    std::vector<std::vector<std::string>> wanted;
    for (const auto& command : commands)
        if (counted.count(command) == 0 && std::find(wanted.begin(), wanted.end(), command) == wanted.end())
            wanted.push_back(command);
    // Eight at a time: the counts do not depend on the load.
    for (size_t first = 0; first < wanted.size(); first += 8) {
        std::vector<std::thread> counting;
        std::vector<double> found(wanted.size());
        // Ten commands make two batches, 0 to 7 and 8 to 9. Each thread writes only its own
        // element of `found`, so no lock is needed; the shared map `counted` is filled after the
        // joins.
        for (size_t i = first; i < std::min(wanted.size(), first + 8); ++i)
            counting.emplace_back([&, i]() {
                std::vector<std::string> command = {"valgrind", "--tool=callgrind",
                                                    "--callgrind-out-file=/dev/null"};
                command.insert(command.end(), wanted[i].begin(), wanted[i].end());
                std::smatch collected;
                std::string errors = run(command, environment).errors;
                // Callgrind reports its total on standard error. -1 marks a run without that line,
                // which instructions() refuses.
                found[i] = std::regex_search(errors, collected, std::regex("Collected : (\\d+)"))
                               ? atof(collected[1].str().c_str())
                               : -1;
            });
        for (std::thread& thread : counting)
            thread.join();
        for (size_t i = first; i < std::min(wanted.size(), first + 8); ++i)
            counted[wanted[i]] = found[i];
    }
}

double Bench::instructions(const std::vector<std::string>& command) const
{
    auto found = counted.find(command);
    if (found == counted.end() || found->second < 0)
        fail("no instruction count for " + command.back());
    return found->second;
}

// An empty list means not read yet, and a document without pages ends the benchmark, so a returned
// list has at least one page. The reference stays valid as other documents are added, because
// std::map does not move its elements.
const std::vector<std::pair<int, int>>& Bench::pageSizes(const std::string& document)
{
    auto& known = sizes[document];
    if (known.empty()) {
        std::string text = run({".tools/djvudump", document}).output;
        // The stream reads straight from `text`, which must therefore outlive it.
        FILE* dump = fmemopen(text.data(), text.size(), "r");
        int32_t count = 0;
        std::vector<PageInfo*> pages;
        readStructureDump(dump, &count, &pages);
        fclose(dump);
        for (PageInfo* page : pages) {
            known.emplace_back(page->width(), page->height());
            delete page;
        }
        if (known.empty())
            fail("no pages in " + document);
    }
    return known;
}

RenderRequest Bench::window(const std::string& document, int page, int subsample, int across, int down)
{
    // Pages count from 1; at() throws for one outside the document.
    auto [width, height] = pageSizes(document).at(static_cast<size_t>(page - 1));
    return RenderRequest::forView(document.c_str(), page, subsample, width, height, kScreenWidth,
                                  kScreenHeight, across, down);
}

// Half of what the reduced page has beyond the screen, in reduced pixels. A page smaller than the
// screen gives a negative half, left to clampOffset.
std::pair<int, int> Bench::middle(const std::string& document, int page, int subsample)
{
    auto [width, height] = pageSizes(document).at(static_cast<size_t>(page - 1));
    return {clampOffset((width / subsample - kScreenWidth) / 2, width / subsample, kScreenWidth),
            clampOffset((height / subsample - kScreenHeight) / 2, height / subsample, kScreenHeight)};
}

RenderRequest Bench::middleWindow(const std::string& document, int page, int subsample)
{
    auto [across, down] = middle(document, page, subsample);
    return window(document, page, subsample, across, down);
}

std::vector<long> pageData(const Bench& bench, const std::string& document)
{
    std::vector<long> data;
    std::string dump = bench.run({"djvudump", document}).output;
    // The dot does not cross a line end, so size and page number come from the same line:
    // "FORM:DJVU [5120]" with "[P3]" sets data[2] to 5120. Page numbers without a match stay 0.
    std::regex page("FORM:DJVU \\[(\\d+)\\].*\\[P(\\d+)\\]");
    for (auto found = std::sregex_iterator(dump.begin(), dump.end(), page); found != std::sregex_iterator();
         ++found) {
        size_t number = static_cast<size_t>(atoi((*found)[2].str().c_str()));
        data.resize(std::max(data.size(), number));
        data[number - 1] = atol((*found)[1].str().c_str());
    }
    return data;
}

int densestPage(const Bench& bench, const std::string& document)
{
    std::vector<long> data = pageData(bench, document);
    if (data.size() < 2)
        fail(document + " has no page with a page after it");
    // The last page is left out of the search: sizes 10, 40, 90 give page 2. The first of equals
    // wins.
    return static_cast<int>(std::max_element(data.begin(), data.end() - 1) - data.begin()) + 1;
}

int textPage(const Bench& bench, const std::string& document)
{
    std::vector<long> data = pageData(bench, document);
    std::vector<int> pages;
    for (size_t i = 0; i < data.size(); ++i)
        pages.push_back(static_cast<int>(i) + 1);
    std::stable_sort(pages.begin(), pages.end(), [&](int a, int b) { return data[a - 1] < data[b - 1]; });
    // An even count takes the lower middle: the second smallest of four, the third of five. Equal
    // pages keep their order, and without pages at() throws.
    return pages.at((pages.size() + 1) / 2 - 1);
}

std::vector<std::string> rendererCommand(const RenderRequest& request, const std::string& program)
{
    std::vector<std::string> command = {program};
    std::vector<std::string> words = request.arguments();
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

// Ends at the clamp's largest offset, so `step` must be above zero. A scaled size of 1000, a
// window of 320 and steps of 300 give 0, 300, 600, 680.
std::vector<int> coarseOffsets(int scaled, int window, int step)
{
    std::vector<int> offsets = {0};
    while (offsets.back() < clampOffset(INT32_MAX, scaled, window))
        offsets.push_back(clampOffset(offsets.back() + step, scaled, window));
    return offsets;
}

std::vector<std::string> ddjvuCommand(const RenderRequest& request)
{
    std::vector<std::string> command = rendererCommand(request, "ddjvu");
    // Overwrites the first of the request's own arguments; the rest go to ddjvu as they are.
    command[1] = "-format=ppm";
    return command;
}

double popenMilliseconds(const std::string& command, size_t bytes)
{
    std::vector<char> buffer(bytes);
    double start = monotonicSeconds();
    FILE* stream = popen(command.c_str(), "r");
    if (stream == nullptr)
        fail("popen failed: " + command);
    // One item of `bytes` size makes fread return 1 or 0, so a short read counts as nothing and
    // fails below.
    size_t got = bytes == 0 ? 0 : fread(buffer.data(), bytes, 1, stream) * bytes;
    int status = pclose(stream);
    double time = millisecondsSince(start);
    if (got != bytes || status != 0)
        fail("the renderer failed on " + command);
    return time;
}

std::vector<int> decoderPids(const std::string& folder)
{
    std::vector<int> pids;
    // With an error code, a folder that cannot be opened yields no entries instead of an
    // exception.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".lock" && atoi(readFile(entry.path().string()).c_str()) > 0)
            pids.push_back(atoi(readFile(entry.path().string()).c_str()));
    return pids;
}

// Sends the signal without waiting, so a decoder may still be running on return.
void endDecoders(const std::string& folder)
{
    for (int pid : decoderPids(folder))
        kill(pid, SIGTERM);
}
