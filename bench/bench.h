#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/samples.h"
#include "bench/table_row.h"
#include "protocol/render_request.h"
#include "tests/support/test_support.h"

// One run of the benchmark, in its working directory (the current one, laid
// out like the stage): how often each timing repeats, the rows measured so
// far, and the ways it runs programs and reads documents. Every child runs
// through the test support's process runner, which also gives its elapsed
// time and peak memory.
struct Bench {
    int repeat = 15;
    std::string self; // this program, for the modes that need a fresh process
    std::vector<TableRow> rows;

    // Runs `argv` (argv[0] looked up in PATH) to its end; anything but exit
    // status 0 stops the benchmark with the child's complaints.
    ProcessResult run(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& environment = {}) const;
    // This program in another mode; the rows it prints join `rows`.
    void runMode(const std::vector<std::string>& arguments);

    // `ours` and `theirs` in turn, after three rounds that warm the caches,
    // so a busy moment of the machine falls on both.
    struct Paired {
        Samples ours, theirs;         // ms
        Samples oursPeak, theirsPeak; // KiB
    };
    Paired paired(const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                  const std::map<std::string, std::string>& environment) const;

    // Instructions of every command (callgrind, all threads), counted side by
    // side, each command once; then instructions() has them.
    void countInstructions(const std::vector<std::vector<std::string>>& commands,
                           const std::map<std::string, std::string>& environment);
    double instructions(const std::vector<std::string>& command) const;
    std::map<std::vector<std::string>, double> counted;

    // Page sizes (width, height) by the viewer's own structure tool.
    const std::vector<std::pair<int, int>>& pageSizes(const std::string& document);
    std::map<std::string, std::vector<std::pair<int, int>>> sizes;
    // The window the viewer shows `down` rows from the top of a page and
    // `across` from its left edge; the offsets of the one in the middle of
    // the page, and that window.
    RenderRequest window(const std::string& document, int page, int subsample, int across, int down);
    std::pair<int, int> middle(const std::string& document, int page, int subsample);
    RenderRequest middleWindow(const std::string& document, int page, int subsample);
};

// Each page's data (its FORM:DJVU chunk, by DjVuLibre's djvudump), by page.
std::vector<long> pageData(const Bench& bench, const std::string& document);
// The page with the most data that has a page after it (for a page turn),
// and the page whose data is the median of all pages.
int densestPage(const Bench& bench, const std::string& document);
// The offsets the view reaches from 0 by steps of `step` on a reduced page of
// `scaled` pixels, its clamp bringing the last one to the page's edge.
std::vector<int> coarseOffsets(int scaled, int window, int step);
int textPage(const Bench& bench, const std::string& document);

// The renderer on `request` (the viewer's protocol) and DjVuLibre's ddjvu on
// the same window, PPM to its standard output.
std::vector<std::string> rendererCommand(const RenderRequest& request,
                                         const std::string& program = kRendererProgram);
std::vector<std::string> ddjvuCommand(const RenderRequest& request);

// One run of `command` the way the viewer runs the renderer: through the
// shell with popen, `bytes` read with one fread, then pclose, which waits
// for it to end. Stops the benchmark when it fails or falls short.
double popenMilliseconds(const std::string& command, size_t bytes);
// The resident decoders whose locks lie in `folder`, and their end.
std::vector<int> decoderPids(const std::string& folder);
void endDecoders(const std::string& folder);
// A monotonic clock's milliseconds since `start` (from monotonicSeconds).
double millisecondsSince(double start);
[[noreturn]] void fail(const std::string& why);
void pause(int milliseconds);

// The device build's renderer under the emulator with the instruction
// counter: scripts/gp2x-emulator, the counter's plugin, the stage's .tools.
// Empty `tools` when one of them is missing.
struct DeviceCounting {
    std::string emulator, plugin, tools;
};

// The parts of the benchmark, each adding its rows (bench_main.cpp and a
// source file each).
void redrawRows(Bench& bench, const std::string& label, const std::string& document, int page,
                const std::string& tiny);
void residentRows(Bench& bench, const std::string& label, const std::string& document, int densePage,
                  int textPage, const DeviceCounting& counting);
void startupRows(Bench& bench, const std::string& viewer, const std::string& probe, const std::string& few,
                 const std::string& many, const std::string& largest, int largestPage, const std::string& tiny);
void scanRows(Bench& bench, const std::vector<int>& pageCounts);
// Windows cut from the decoder's regions and rendered alone, each against
// the page rendered whole, on these (document, page) pairs.
void fidelityRows(Bench& bench, const std::vector<std::pair<std::string, int>>& pages);
// The modes that run in a fresh process: one scan, printed as a line.
int scanOnce(int pages);
// Redraws when the decoder is stopped or its peers send nothing, on the host.
void decoderFaultRows(Bench& bench, const std::string& label, const std::string& document, int densePage);
// Measurements by themselves, of the device build's tools under the emulator.
void devicePauseRow(Bench& bench, const DeviceCounting& counting, const std::string& document, int densePage,
                    int pauseSeconds);
void deviceAheadWait(Bench& bench, const DeviceCounting& device, const std::string& document, const std::string& lags);
// A page the device cannot decode: its first view and a later press
// (resident_bench.cpp); `bench device-failed-page` runs it by itself.
void deviceFailedPageRows(Bench& bench, const DeviceCounting& counting);
// The 6780 x 9148 photo page on the device: its first view and a later
// press, what it is shown from, and its PSNR against stock ddjvu per
// subsample (resident_bench.cpp); `bench device-photo` runs it by itself.
void devicePhotoPageRows(Bench& bench, const DeviceCounting& counting, const std::string& photo);
// The heap extents of the device build's programs that run at once, on an
// A4 colour page, a 2000 x 2600 colour page, a text page and `photo` (when
// there), and a page turn onto the A4 page while the decoder reads ahead,
// beside one in `book` (resident_bench.cpp); `bench device-memory` runs them
// by themselves.
void deviceMemoryBudgetRows(Bench& bench, const DeviceCounting& counting, const std::string& photo,
                            const std::string& book);
// The device build's presses over the sweeps of a page, back to back and at
// a reader's pace (resident_bench.cpp); `bench device-sweeps` runs them by
// themselves on the 300 dpi book.
void deviceSweepRows(Bench& bench, const std::string& label, const std::string& document, int densePage,
                     int textPage, const DeviceCounting& counting);
// The device decoder's heap peak over a long reading of the densest page,
// by itself.
void deviceMemoryRow(Bench& bench, const std::string& label, const std::string& document, int densePage,
                     const DeviceCounting& counting);
