#include "document/document.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_context.h"
#include "app/messages.h"
#include "document/own_file.h"
#include "document/position_file.h"
#include "document/structure_dump.h"
#include "protocol/render_request.h"
#include "protocol/shell_word.h"

Document::Document(const char* path) : pageCount_(0)
{
    if (!isRegularFile(path))
        g_app->leaveWith<kCouldNotFindFile>(path);
    this->path = path;
    redMask = kRecordRedMask;
    greenMask = kRecordGreenMask;
    blueMask = kRecordBlueMask;
    currentIndex = 0;
    dumpPath = g_app->formatText("%s.dump", path);
    savePath = g_app->formatText("%s.save", path);
    scanStructure();
    readPosition();
    g_app->log<kDocumentSummary>(path, pageCount_, savedPage_);
}

bool Document::isRegularFile(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool Document::isFolder(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

void Document::runCommand(const char* command)
{
    g_app->log<kRunning>(command);
    if (system(command) == -1)
        g_app->leaveWith<kFailedToRunCommand>();
}

void Document::scanStructure()
{
    bool madeDump = false;
    if (!isRegularFile(dumpPath))
        madeDump = runStructureTool();
    readDump();

    // A start killed while the tool ran leaves its dump empty or cut short,
    // which would fail every later start: such a dump is made again, once.
    bool incomplete = pageCount_ == 0 || (pageCount_ > 0 && static_cast<size_t>(pageCount_) > pages.size());
    if (!madeDump && incomplete && runStructureTool()) {
        madeDump = true;
        readDump();
    }

    bool sizesMatch = pageCount_ > 0 && static_cast<size_t>(pageCount_) == pages.size();
    if (sizesMatch)
        return;

    // A dump this start made from a failed tool run would fail every later
    // start the same way; without it the next start runs the tool again.
    if (madeDump && isRegularFile(dumpPath))
        unlink(dumpPath);
    if (pageCount_ == 0)
        g_app->leaveWith<kCouldNotGetPageCount>();
    g_app->leaveWith<kCouldNotGetPageDimensions>();
}

bool Document::runStructureTool()
{
    // The shell's redirection follows links and truncates whatever it
    // opens: it is handed a file this start made or the user's own, and a
    // folder, which it cannot open. A name another user holds is left alone
    // and the tool does not run.
    int dump = takeOwnFile(dumpPath);
    if (dump >= 0)
        close(dump);
    else if (!isFolder(dumpPath))
        return false;
    std::string quotedPath = quoteForShell(path);
    std::string quotedDump = quoteForShell(dumpPath);
    char* command = g_app->formatText(".tools/djvudump %s >%s", quotedPath.c_str(), quotedDump.c_str());
    runCommand(command);
    free(command);
    return true;
}

void Document::readDump()
{
    for (PageInfo* page : pages)
        delete page;
    pages.clear();
    pageCount_ = 0;
    FILE* dump = fopen(dumpPath, "r");
    if (dump != nullptr) {
        readStructureDump(dump, &pageCount_, &pages);
        fclose(dump);
    }
}

void Document::readPosition()
{
    ReadingPosition position = {1, 1, 0, 0};
    readPositionFile(savePath, &position);
    savedPage_ = position.page;
    savedSubsample_ = position.subsample;
    savedX_ = position.x;
    savedY_ = position.y;
}

void Document::writePosition(int32_t page, int32_t subsample, int32_t x, int32_t y)
{
    writePositionFile(savePath, ReadingPosition{page, subsample, x, y});
}

PageSegment* Document::renderSegment(int32_t page, int32_t subsample, int32_t maxWidth,
                                     int32_t maxHeight, int32_t xOffset, int32_t yOffset)
{
    currentIndex = page - 1;
    RenderRequest request = RenderRequest::forView(path, page, subsample, pageWidth(), pageHeight(),
                                                   maxWidth, maxHeight, xOffset, yOffset);
    if (request.width <= 0 || request.height <= 0)
        return whiteSegment(maxWidth, maxHeight);

    auto* buffer = static_cast<uint8_t*>(malloc(request.byteCount()));
    if (buffer == nullptr)
        g_app->leaveWith<kUnableToAllocateSegment>();

    FILE* stream = openPipe(request.commandLine().c_str());

    // SDL turns SIGINT and SIGTERM into a quit event; arriving during the read
    // they would cut it short and the quit would be logged as a failed
    // render. Held back until the rows are in, they quit as they should.
    sigset_t quitSignals, previous;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &quitSignals, &previous);
    size_t rowsRead = fread(buffer, request.pitch(), static_cast<size_t>(request.height), stream);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (rowsRead != static_cast<size_t>(request.height))
        g_app->leaveWith<kFailedToReadSegment>();

    auto* segment = new PageSegment(buffer, request.height, request.width,
                                    static_cast<int32_t>(request.pitch()), redMask, greenMask,
                                    blueMask, 0);
    closePipe(stream);
    return segment;
}

// A page of no pixels at this subsample (a page of 0 x 0, or one smaller
// than the subsample): the renderer would refuse an empty window, so the
// reader shows a white one of the screen's size instead, as it shows a page
// that does not decode.
PageSegment* Document::whiteSegment(int32_t width, int32_t height)
{
    const size_t pitch = static_cast<size_t>(recordPitch(width));
    auto* buffer = static_cast<uint8_t*>(malloc(pitch * static_cast<size_t>(height)));
    if (buffer == nullptr)
        g_app->leaveWith<kUnableToAllocateSegment>();
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* record = buffer + static_cast<size_t>(row) * pitch;
        memset(record, 0xFF, 2 * static_cast<size_t>(width));
        memset(record + 2 * static_cast<size_t>(width), 0, static_cast<size_t>(width));
    }
    return new PageSegment(buffer, height, width, static_cast<int32_t>(pitch), redMask, greenMask, blueMask, 0);
}

FILE* Document::openPipe(const char* command)
{
    g_app->log<kPiping>(command);
    FILE* stream = popen(command, "r");
    if (stream == nullptr)
        g_app->leaveWith<kFailedToRunCommand>();
    return stream;
}

void Document::closePipe(FILE* stream)
{
    pclose(stream);
}

void Document::release()
{
    for (PageInfo* page : pages)
        delete page;
    pages.clear();
    pages.shrink_to_fit();
    free(dumpPath);
    free(savePath);
    dumpPath = nullptr;
    savePath = nullptr;
}
