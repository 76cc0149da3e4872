/*
 * Builds the viewer's global objects for a test inside a scratch directory and takes them down
 * again. SetUp prepares the stage, the fake renderer and the working directory; a test then picks
 * how much to build, from the context alone to a running reader. The readers of log, calls and
 * saved position parse files under that directory, so they see what has been written so far.
 */
#include "tests/unit/reader_fixture.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/app_context.h"
#include "display/screen.h"

void ReaderFixture::SetUp()
{
    // SDL reads this variable when video starts, so it has to be set before a screen is opened.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    layOutStage(dir, false);
    std::filesystem::copy_file(FAKE_RENDERER, dir / ".tools/ddjvu");
    char buffer[4096];
    oldDirectory = getcwd(buffer, sizeof buffer) ? buffer : "/";
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    documentPath = dir / "book.djvu";
    writeFile(documentPath, "AT&TFORM");
}

void ReaderFixture::TearDown()
{
    if (chdir(oldDirectory.c_str()) != 0) {
    }
    if (g_screen != nullptr)
        SDL_Quit();
    // The objects are left to the process's end, as in the viewer itself.
    g_app = nullptr;
    // The pointers are cleared so that the next test in this process does not find the objects of
    // this one.
    g_screen = nullptr;
    g_document = nullptr;
    g_picker = nullptr;
    g_view = nullptr;
}

void ReaderFixture::makeContext()
{
    auto* app = new AppContext;
    app->init();
    g_app = app;
}

void ReaderFixture::openScreen()
{
    makeContext();
    auto* screen = new Screen;
    screen->open();
    g_screen = screen;
}

void ReaderFixture::openReader(const std::vector<std::pair<int, int>>& sizes,
                               const std::string& savedLines)
{
    // The dump and the position file must exist before startReader.
    writeFile(documentPath + ".dump", dumpText(sizes));
    if (!savedLines.empty())
        writeFile(documentPath + ".save", savedLines);
    makeContext();
    g_app->startReader(documentPath.c_str());
}

std::vector<std::string> ReaderFixture::rendererCalls() const
{
    return splitLines(readFile(dir / "renderer-calls.txt"));
}

std::vector<int> ReaderFixture::savedPosition() const
{
    std::vector<int> values;
    for (const std::string& line : splitLines(readFile(documentPath + ".save")))
        values.push_back(atoi(line.c_str()));
    return values;
}

std::vector<std::string> ReaderFixture::logLines() const
{
    return splitLines(readFile(dir / "log.txt"));
}

unsigned ReaderFixture::displayPixel(int x, int y)
{
    SDL_Surface* display = g_screen->display;
    // The pitch counts bytes, so the row is found on a byte pointer before it is read as 16-bit
    // pixels.
    const auto* row = static_cast<const uint8_t*>(display->pixels) + y * display->pitch;
    return reinterpret_cast<const uint16_t*>(row)[x];
}
