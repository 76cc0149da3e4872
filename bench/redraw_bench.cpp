// Redraw latency: the viewer's own objects, built in this process the way
// its start-up builds them (SDL's dummy video driver, the real .tools of the
// working directory), time one button press from pressButton to the updated
// screen: the reading position written, the renderer run through the shell
// and the pipe, the window blitted. Beside each press, DjVuLibre's ddjvu
// renders the same window into a PPM file as a process of its own. Then the
// time of one redraw is taken apart into its steps.
//
//     redraw_bench LABEL DOCUMENT PAGE REPEAT TINY_DOCUMENT
//
// LABEL names the document in the table ("300 dpi"); PAGE must have a page
// after it (for the page turn); TINY_DOCUMENT is a one-page document of a
// few pixels, which shows what starting the renderer costs by itself. Run
// in a working directory laid out like the stage. Prints table rows.

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/app_context.h"
#include "app/button_table.h"
#include "bench/child_run.h"
#include "bench/samples.h"
#include "bench/table_row.h"
#include "display/screen.h"
#include "document/document.h"
#include "document/render_request.h"
#include "document/shell_word.h"
#include "viewer/page_picker.h"
#include "viewer/page_view.h"

namespace {

constexpr double kTargetRatio = 0.4;
constexpr int32_t kSubsamples[] = {1, 2, 4, 12};
constexpr int32_t kBrokenDownSubsamples[] = {1, 12};

// The buttons of the table's four redraws.
constexpr int32_t kDown = 4;
constexpr int32_t kPageForward = 11;
constexpr int32_t kZoomIn = 16;
constexpr int32_t kZoomOut = 17;

const char* benchLabel;
const char* benchDocumentPath;
int32_t benchPage;
int benchRepeat;
const char* benchTinyDocument;

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

[[noreturn]] void fail(const std::string& message)
{
    fprintf(stderr, "redraw_bench: %s\n", message.c_str());
    exit(1);
}

// The five objects as the viewer's start-up makes them, up to and including
// the first show; the input loop is this program.
void openReader(const char* path)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto* app = new AppContext;
    app->init();
    g_app = app;
    g_app->startReader(path);
}

int32_t scaledWidthAt(int32_t subsample)
{
    return g_document->pages[benchPage - 1]->width() / subsample;
}

int32_t scaledHeightAt(int32_t subsample)
{
    return g_document->pages[benchPage - 1]->height() / subsample;
}

// The untimed set-up before a press: the page at `subsample`, the window
// centred across and `yOffset` down.
void placeView(int32_t subsample, int32_t yOffset)
{
    g_view->subsample = subsample;
    g_view->xOffset = std::max(0, (scaledWidthAt(subsample) - g_view->screenWidth) / 2);
    g_view->yOffset = yOffset;
    g_view->show(benchPage);
}

// A third down the page, but never so low that a step down has nowhere to go.
int32_t startingY(int32_t subsample)
{
    int32_t lowest = std::max(0, scaledHeightAt(subsample) - g_view->screenHeight);
    return std::min(scaledHeightAt(subsample) / 3, lowest / 2);
}

void setFineScroll(bool on)
{
    if ((g_screen->fineScroll != 0) != on)
        g_screen->toggleFineScroll();
}

// One of the table's redraws: how the view is placed before the press
// (untimed) and which button is pressed, ending at `subsample`.
struct RedrawCase {
    enum Kind { Scroll, PageTurn, Zoom };
    const char* name;
    bool fineScroll;
    Kind kind;

    int32_t button(int32_t subsample) const
    {
        if (kind == Zoom)
            return subsample < 12 ? kZoomIn : kZoomOut;
        return kind == PageTurn ? kPageForward : kDown;
    }

    void place(int32_t subsample) const
    {
        setFineScroll(fineScroll);
        if (kind == Zoom) {
            // Zooming in arrives at `subsample`; at 12 only zooming out can.
            int32_t from = subsample < 12 ? subsample + 1 : 11;
            placeView(from, startingY(from));
        } else if (kind == PageTurn) {
            placeView(subsample, 99999); // the bottom, so R turns the page
        } else {
            placeView(subsample, startingY(subsample));
        }
    }
};

const RedrawCase kRedrawCases[] = {
    {"coarse scroll (Down, 230 px)", false, RedrawCase::Scroll},
    {"fine scroll (Down, 10 px)", true, RedrawCase::Scroll},
    {"page turn (R at the bottom)", false, RedrawCase::PageTurn},
    {"zoom step (volume key)", false, RedrawCase::Zoom},
};

// The renderer's request for what the view shows now, as renderSegment makes it.
RenderRequest shownWindow()
{
    return RenderRequest::forView(benchDocumentPath, g_view->page, g_view->subsample,
                                  g_document->pageWidth(), g_document->pageHeight(),
                                  g_view->screenWidth, g_view->screenHeight, g_view->xOffset,
                                  g_view->yOffset);
}

// The same window of one pixel: the page opened and decoded, next to nothing rendered.
RenderRequest onePixel(RenderRequest request)
{
    request.width = 1;
    request.height = 1;
    return request;
}

ChildRun runOrFail(const std::vector<std::string>& argv)
{
    ChildRun run = runChild(argv, "/dev/null", "bench-stderr.txt");
    if (!run.succeeded)
        fail(commandText(argv) + ": " + run.description + " (see bench-stderr.txt)");
    return run;
}

// DjVuLibre's ddjvu on the same window: the same options, PPM into a file.
std::vector<std::string> ddjvuCommand(const RenderRequest& shown)
{
    std::vector<std::string> command = {"ddjvu", "-format=ppm"};
    std::vector<std::string> words = shown.arguments();
    command.insert(command.end(), words.begin() + 1, words.end());
    command.push_back("ddjvu-window.ppm");
    return command;
}

std::vector<std::string> rendererCommand(const RenderRequest& request)
{
    std::vector<std::string> command = {kRendererProgram};
    std::vector<std::string> words = request.arguments();
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

std::string caseLabel(int32_t subsample, const std::string& what)
{
    return std::string(benchLabel) + ", s" + std::to_string(subsample) + ", " + what;
}

struct Measured {
    Samples viewer;
    Samples ddjvu;
};

// Presses and ddjvu runs take turns, so a slow moment of the machine falls
// on both. The first round warms the caches and is not counted.
Measured measureRedraw(const RedrawCase& redraw, int32_t subsample)
{
    Measured measured;
    for (int round = 0; round <= benchRepeat; ++round) {
        redraw.place(subsample);
        const int32_t before[] = {g_view->page, g_view->subsample, g_view->yOffset};
        auto start = std::chrono::steady_clock::now();
        pressButton(redraw.button(subsample));
        double viewerTime = millisecondsSince(start);
        const int32_t after[] = {g_view->page, g_view->subsample, g_view->yOffset};
        // A press that moves nothing renders nothing and would time nothing.
        if (std::equal(before, before + 3, after) || g_view->subsample != subsample)
            fail(std::string("the ") + redraw.name + " at subsample " + std::to_string(subsample) +
                 " did not change the window as it should");
        ChildRun reference = runOrFail(ddjvuCommand(shownWindow()));
        if (round > 0) {
            measured.viewer.add(viewerTime);
            measured.ddjvu.add(reference.milliseconds);
        }
    }
    setFineScroll(false);
    return measured;
}

void printRedrawRow(const RedrawCase& redraw, int32_t subsample, const Measured& measured)
{
    double ratio = measured.viewer.median() / measured.ddjvu.median();
    TableRow row;
    row.figure = "Redraw latency, ms (press to screen | ddjvu -format=ppm, same window)";
    row.caseName = caseLabel(subsample, redraw.name);
    row.value = medianText(measured.viewer);
    row.valueRange = rangeText(measured.viewer);
    row.beside = medianText(measured.ddjvu);
    row.besideRange = rangeText(measured.ddjvu);
    row.ratio = numberText(ratio, 2);
    row.target = "<= " + numberText(kTargetRatio, 1);
    double shortfall = ratio - kTargetRatio;
    row.verdict =
        verdictText(ratio <= kTargetRatio, numberText(shortfall, shortfall < 0.01 ? 3 : 2));
    row.print();
}

// One run of `command` the way renderSegment runs the renderer: through the
// shell with popen, `rows` records of `pitch` bytes read with one fread,
// then pclose, which waits for the command to end.
double pipelineMilliseconds(const std::string& command, int32_t rows, int32_t pitch)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(rows) * static_cast<size_t>(pitch));
    auto start = std::chrono::steady_clock::now();
    FILE* stream = popen(command.c_str(), "r");
    if (stream == nullptr)
        fail("popen failed: " + command);
    size_t records = rows == 0 ? 0
                               : fread(buffer.data(), static_cast<size_t>(pitch),
                                       static_cast<size_t>(rows), stream);
    pclose(stream);
    double time = millisecondsSince(start);
    if (records != static_cast<size_t>(rows))
        fail("short read from: " + command);
    return time;
}

std::string shellCommand(const std::vector<std::string>& argv)
{
    std::string text;
    for (const std::string& word : argv)
        text += (text.empty() ? "" : " ") + quoteForShell(word.c_str());
    return text;
}

// `rows` records of `pitch` bytes through a pipe from a child that is
// already running and waiting, read with one fread: the transfer alone.
double pipeMilliseconds(int32_t rows, int32_t pitch)
{
    size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(pitch);
    std::vector<uint8_t> buffer(bytes, 0x5a);
    int data[2];
    int go[2];
    if (pipe(data) != 0 || pipe(go) != 0)
        fail("no pipe");
    pid_t child = fork();
    if (child < 0)
        fail("no fork");
    if (child == 0) {
        close(data[0]);
        close(go[1]);
        char signal;
        if (read(go[0], &signal, 1) == 1) {
            size_t written = 0;
            while (written < bytes) {
                ssize_t n = write(data[1], buffer.data() + written, bytes - written);
                if (n <= 0)
                    break;
                written += static_cast<size_t>(n);
            }
        }
        _exit(0);
    }
    close(data[1]);
    close(go[0]);
    FILE* stream = fdopen(data[0], "r");
    auto start = std::chrono::steady_clock::now();
    if (write(go[1], "x", 1) != 1)
        fail("the pipe's child did not start");
    size_t records = fread(buffer.data(), static_cast<size_t>(pitch), static_cast<size_t>(rows),
                           stream);
    double time = millisecondsSince(start);
    fclose(stream);
    close(go[1]);
    waitpid(child, nullptr, 0);
    if (records != static_cast<size_t>(rows))
        fail("short read from the pipe");
    return time;
}

void printPart(int32_t subsample, const std::string& what, const Samples& samples,
               double milliseconds, double wholeMilliseconds)
{
    TableRow row;
    row.figure = "Where a redraw goes, ms (step, from the fastest runs | the run it is timed by)";
    row.caseName = caseLabel(subsample, what);
    row.value = numberText(milliseconds, std::fabs(milliseconds) >= 100 ? 0 : 2);
    if (!samples.empty()) {
        row.beside = medianText(samples);
        row.besideRange = rangeText(samples);
    }
    row.ratio = numberText(100 * milliseconds / wholeMilliseconds, 0) + "%";
    row.print();
}

// The steps of one coarse scroll. The renderer's steps are differences
// between runs of the viewer's own pipeline that each do one thing more:
// the shell alone, the renderer on a page of one pixel, on one pixel of the
// real page, on the whole window; the blit and the position file are timed
// by themselves, and the rest is what the viewer does around them.
void breakDown(int32_t subsample)
{
    placeView(subsample, startingY(subsample));
    pressButton(kDown);
    const RenderRequest shown = shownWindow();
    const int32_t rows = shown.height;
    const int32_t pitch = static_cast<int32_t>(shown.pitch());
    const std::string renderer = shellCommand(rendererCommand(shown));
    const std::string rendererOnPixel = shellCommand(rendererCommand(onePixel(shown)));
    const std::string rendererStarts =
        shellCommand(rendererCommand(RenderRequest{1, 1, true, 1, 1, 0, 0, benchTinyDocument}));

    // Twice the rounds: each is cheap, and differences of small steps
    // need every bit of help against the noise.
    Samples whole, shell, started, decoded, rendered, pipeTransfer, blit, position;
    for (int round = 0; round <= 2 * benchRepeat; ++round) {
        placeView(subsample, startingY(subsample));
        auto pressStart = std::chrono::steady_clock::now();
        pressButton(kDown);
        double wholeTime = millisecondsSince(pressStart);

        double shellTime = pipelineMilliseconds("true", 0, 0);
        double startedTime = pipelineMilliseconds(rendererStarts, 1, 3);
        double decodedTime = pipelineMilliseconds(rendererOnPixel, 1, 3);
        double renderedTime = pipelineMilliseconds(renderer, rows, pitch);
        double pipeTime = pipeMilliseconds(rows, pitch);

        auto blitStart = std::chrono::steady_clock::now();
        g_screen->showSegment(g_view->segment);
        double blitTime = millisecondsSince(blitStart);

        auto positionStart = std::chrono::steady_clock::now();
        g_document->writePosition(g_view->page, g_view->subsample, g_view->xOffset,
                                  g_view->yOffset);
        double positionTime = millisecondsSince(positionStart);

        if (round == 0)
            continue; // warms the caches
        whole.add(wholeTime);
        shell.add(shellTime);
        started.add(startedTime);
        decoded.add(decodedTime);
        rendered.add(renderedTime);
        pipeTransfer.add(pipeTime);
        blit.add(blitTime);
        position.add(positionTime);
    }

    // Differences of the fastest runs: a busy moment of the machine can
    // only make a run slower, so the fastest come closest to the cost of
    // the step itself, and a difference of medians could come out negative.
    const Samples none;
    double all = whole.min();
    double render = rendered.min() - decoded.min() - pipeTransfer.min();
    double rest = all - rendered.min() - blit.min() - position.min();
    std::string bytes = std::to_string(rows * pitch) + " bytes";
    printPart(subsample, "the whole redraw, press to screen", whole, all, all);
    printPart(subsample, "starting the shell (popen of true)", shell, shell.min(), all);
    printPart(subsample, "starting the renderer (on a 1-pixel page)", started,
              started.min() - shell.min(), all);
    printPart(subsample, "opening and decoding the page (1x1 window)", decoded,
              decoded.min() - started.min(), all);
    printPart(subsample, "rendering the window (whole window, less the pipe)", rendered, render,
              all);
    printPart(subsample, "the pipe (" + bytes + ", one fread)", pipeTransfer, pipeTransfer.min(),
              all);
    printPart(subsample, "the blit (wrap, blit, update)", blit, blit.min(), all);
    printPart(subsample, "writing the reading position", position, position.min(), all);
    printPart(subsample, "the rest (log line, buffer, command line)", none, rest, all);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: redraw_bench LABEL DOCUMENT PAGE REPEAT TINY_DOCUMENT\n");
        return 2;
    }
    benchLabel = argv[1];
    benchDocumentPath = argv[2];
    benchPage = atoi(argv[3]);
    benchRepeat = std::max(1, atoi(argv[4]));
    benchTinyDocument = argv[5];

    openReader(benchDocumentPath);
    if (benchPage < 1 || benchPage >= g_document->pageCount())
        fail("page " + std::to_string(benchPage) + " has no page after it");

    for (int32_t subsample : kSubsamples)
        for (const RedrawCase& redraw : kRedrawCases)
            printRedrawRow(redraw, subsample, measureRedraw(redraw, subsample));
    for (int32_t subsample : kBrokenDownSubsamples)
        breakDown(subsample);
    return 0;
}
