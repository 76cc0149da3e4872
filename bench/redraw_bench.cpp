// Redraw latency: the viewer's own objects, built in this process the way
// its start-up builds them (SDL's dummy video driver, the real .tools of the
// working directory), time one button press from pressButton to the updated
// screen: the reading position written, the renderer run through the shell
// and the pipe, the window blitted. Beside each press, DjVuLibre's ddjvu
// renders the same window as a process of its own. Then one redraw is taken
// apart into its steps. Runs in a process of its own (the viewer's objects
// are made once per process).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_context.h"
#include "app/button_table.h"
#include "bench/bench.h"
#include "display/screen.h"
#include "display/screen_geometry.h"
#include "document/document.h"
#include "viewer/page_view.h"

namespace {

constexpr double kTargetRatio = 0.4;

int32_t buttonNamed(const char* name)
{
    for (int32_t button = 0; button < kButtonCount; ++button)
        if (strcmp(kBindings[button].button, name) == 0)
            return button;
    fail(std::string("no button ") + name);
}

struct Redraws {
    Bench& bench;
    std::string label;
    int32_t page;

    int32_t scaledHeight(int32_t subsample) const { return g_document->pages[page - 1]->height() / subsample; }

    // The untimed set-up before a press: the page at `subsample`, the window
    // centred across and `down` rows down, as the view clamps them.
    void place(int32_t subsample, int32_t down) const
    {
        g_view->subsample = subsample;
        g_view->xOffset = (g_document->pages[page - 1]->width() / subsample - kScreenWidth) / 2;
        g_view->yOffset = down;
        g_view->show(page);
    }

    // A third down the page, but never so low that a step down has nowhere to go.
    int32_t startingY(int32_t subsample) const
    {
        return std::min(scaledHeight(subsample) / 3, std::max(0, scaledHeight(subsample) - kScreenHeight) / 2);
    }

    // What the view shows now, as renderSegment asks for it.
    RenderRequest shown() const
    {
        return RenderRequest::forView(g_document->path, g_view->page, g_view->subsample, g_document->pageWidth(),
                                      g_document->pageHeight(), kScreenWidth, kScreenHeight, g_view->xOffset,
                                      g_view->yOffset);
    }

    std::string caseName(int32_t subsample, const std::string& what) const
    {
        return label + ", s" + std::to_string(subsample) + ", " + what;
    }
};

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
            return buttonNamed(subsample < kMaxViewerSubsample ? "Volume up" : "Volume down");
        return buttonNamed(kind == PageTurn ? "R" : "Down");
    }

    void place(const Redraws& redraws, int32_t subsample) const
    {
        setFineScroll(fineScroll);
        // Zooming in arrives at `subsample`; at the largest only zooming out can.
        int32_t from = kind != Zoom ? subsample : subsample < kMaxViewerSubsample ? subsample + 1 : subsample - 1;
        redraws.place(from, kind == PageTurn ? 99999 : redraws.startingY(from)); // the bottom, so R turns the page
    }
};

const RedrawCase kRedrawCases[] = {
    {"coarse scroll (Down, 230 px)", false, RedrawCase::Scroll},
    {"fine scroll (Down, 10 px)", true, RedrawCase::Scroll},
    {"page turn (R at the bottom)", false, RedrawCase::PageTurn},
    {"zoom step (volume key)", false, RedrawCase::Zoom},
};

// Presses and ddjvu runs take turns, so a slow moment of the machine falls
// on both. The first round warms the caches and is not counted.
void measureRedraw(const Redraws& redraws, const RedrawCase& redraw, int32_t subsample)
{
    Samples viewer, ddjvu;
    for (int round = 0; round <= redraws.bench.repeat; ++round) {
        redraw.place(redraws, subsample);
        const int32_t before[] = {g_view->page, g_view->subsample, g_view->yOffset};
        double start = monotonicSeconds();
        pressButton(redraw.button(subsample));
        double viewerTime = millisecondsSince(start);
        const int32_t after[] = {g_view->page, g_view->subsample, g_view->yOffset};
        // A press that moves nothing renders nothing and would time nothing.
        if (std::equal(before, before + 3, after) || g_view->subsample != subsample)
            fail(std::string("the ") + redraw.name + " at subsample " + std::to_string(subsample) +
                 " did not change the window as it should");
        double reference = redraws.bench.run(ddjvuCommand(redraws.shown())).seconds * 1000;
        if (round > 0) {
            viewer.add(viewerTime);
            ddjvu.add(reference);
        }
    }
    setFineScroll(false);
    redraws.bench.rows.push_back(comparedRow("Redraw latency, ms (press to screen | ddjvu -format=ppm, same window)",
                                             redraws.caseName(subsample, redraw.name), viewer, ddjvu, 2, kTargetRatio,
                                             numberText(kTargetRatio, 1)));
}

// `bytes` through a pipe from a process that is already waiting to write
// them (as the renderer is a process of its own), read with one fread: the
// transfer alone.
double pipeMilliseconds(size_t bytes)
{
    int data[2], go[2];
    if (pipe(data) != 0 || pipe(go) != 0)
        fail("no pipe");
    std::vector<uint8_t> buffer(bytes, 0x5a);
    pid_t writer = fork();
    if (writer == 0) {
        char signal;
        if (read(go[0], &signal, 1) == 1)
            for (size_t done = 0; done < bytes;) {
                ssize_t n = write(data[1], buffer.data() + done, bytes - done);
                done += n > 0 ? static_cast<size_t>(n) : bytes;
            }
        _exit(0);
    }
    close(data[1]);
    close(go[0]);
    FILE* stream = fdopen(data[0], "r");
    double start = monotonicSeconds();
    size_t got = write(go[1], "x", 1) == 1 ? fread(buffer.data(), bytes, 1, stream) : 0;
    double time = millisecondsSince(start);
    fclose(stream);
    close(go[1]);
    waitpid(writer, nullptr, 0);
    if (writer < 0 || got != 1)
        fail("short read from the pipe");
    return time;
}

// The steps of one coarse scroll. The renderer's steps are differences
// between runs of the viewer's own pipeline that each do one thing more:
// the shell alone, the renderer on a page of one pixel, on one pixel of the
// real page, on the whole window; the blit and the position file are timed
// by themselves, and the rest is what the viewer does around them.
void breakDown(const Redraws& redraws, int32_t subsample, const std::string& tiny)
{
    const int32_t down = buttonNamed("Down");
    redraws.place(subsample, redraws.startingY(subsample));
    pressButton(down);
    const RenderRequest shown = redraws.shown();
    RenderRequest pixel = shown;
    pixel.width = pixel.height = 1;
    const std::string renderer = shown.commandLine(), rendererOnPixel = pixel.commandLine();
    const std::string rendererStarts = RenderRequest{1, 1, true, 1, 1, 0, 0, tiny}.commandLine();

    // Twice the rounds: each is cheap, and differences of small steps need
    // every bit of help against the noise. The first round warms the caches.
    enum { Whole, Shell, Started, Decoded, Rendered, Pipe, Blit, Position, Parts };
    Samples parts[Parts];
    for (int round = 0; round <= 2 * redraws.bench.repeat; ++round) {
        redraws.place(subsample, redraws.startingY(subsample));
        double times[Parts];
        double start = monotonicSeconds();
        pressButton(down);
        times[Whole] = millisecondsSince(start);
        times[Shell] = popenMilliseconds("true", 0);
        times[Started] = popenMilliseconds(rendererStarts, recordPitch(1));
        times[Decoded] = popenMilliseconds(rendererOnPixel, recordPitch(1));
        times[Rendered] = popenMilliseconds(renderer, shown.byteCount());
        times[Pipe] = pipeMilliseconds(shown.byteCount());
        start = monotonicSeconds();
        g_screen->showSegment(g_view->segment);
        times[Blit] = millisecondsSince(start);
        start = monotonicSeconds();
        g_document->writePosition(g_view->page, g_view->subsample, g_view->xOffset, g_view->yOffset);
        times[Position] = millisecondsSince(start);
        for (int part = 0; round > 0 && part < Parts; ++part)
            parts[part].add(times[part]);
    }

    // Differences of the fastest runs: a busy moment of the machine can
    // only make a run slower, so the fastest come closest to the cost of
    // the step itself, and a difference of medians could come out negative.
    double all = parts[Whole].min();
    auto print = [&](const std::string& what, int part, double milliseconds) {
        bool timed = part < Parts;
        redraws.bench.rows.push_back(
            {"Where a redraw goes, ms (step, from the fastest runs | the run it is timed by)",
             redraws.caseName(subsample, what), numberText(milliseconds, std::fabs(milliseconds) >= 100 ? 0 : 2), "",
             timed ? medianText(parts[part]) : "", timed ? rangeText(parts[part]) : "",
             numberText(100 * milliseconds / all, 0) + "%", "", ""});
    };
    print("the whole redraw, press to screen", Whole, all);
    print("starting the shell (popen of true)", Shell, parts[Shell].min());
    print("starting the renderer (on a 1-pixel page)", Started, parts[Started].min() - parts[Shell].min());
    print("opening and decoding the page (1x1 window)", Decoded, parts[Decoded].min() - parts[Started].min());
    print("rendering the window (whole window, less the pipe)", Rendered,
          parts[Rendered].min() - parts[Decoded].min() - parts[Pipe].min());
    print("the pipe (" + std::to_string(shown.byteCount()) + " bytes, one fread)", Pipe, parts[Pipe].min());
    print("the blit (wrap, blit, update)", Blit, parts[Blit].min());
    print("writing the reading position", Position, parts[Position].min());
    print("the rest (log line, buffer, command line)", Parts,
          all - parts[Rendered].min() - parts[Blit].min() - parts[Position].min());
}

} // namespace

void redrawRows(Bench& bench, const std::string& label, const std::string& document, int page,
                const std::string& tiny)
{
    // The five objects as the viewer's start-up makes them, up to and
    // including the first show; the input loop is this program.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto* app = new AppContext;
    app->init();
    g_app = app;
    g_app->startReader(document.c_str());
    if (page < 1 || page >= g_document->pageCount())
        fail("page " + std::to_string(page) + " has no page after it");

    Redraws redraws{bench, label, page};
    for (int32_t subsample : {1, 2, 4, kMaxViewerSubsample})
        for (const RedrawCase& redraw : kRedrawCases)
            measureRedraw(redraws, redraw, subsample);
    for (int32_t subsample : {1, kMaxViewerSubsample})
        breakDown(redraws, subsample, tiny);
}
