#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "document/page_info.h"
#include "document/page_segment.h"

// The one DjVu document named on the command line: its page sizes, read
// from a structure dump kept next to it (made once by .tools/djvudump), the
// reading position kept next to it too, and the rendering of page windows
// through .tools/ddjvu. Every failure is logged and leaves to the menu.
// Fields whose accessor carries the plain name end in an underscore.
struct Document {
    const char* path;
    char* dumpPath;
    char* savePath;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    int32_t pageCount_;
    int32_t currentIndex;
    int32_t savedPage_;
    int32_t savedX_;
    int32_t savedY_;
    int32_t savedSubsample_;
    std::vector<PageInfo*> pages;

    // Checks the file, scans its structure and reads the reading position;
    // `path` is kept, not copied. Leaves to the menu when the path is not a
    // regular file or the dump lacks the page count or sizes.
    explicit Document(const char* path);

    static bool isRegularFile(const char* path);
    void scanStructure();
    void runCommand(const char* command);
    // Runs .tools/djvudump into the dump, made the user's own first; false
    // when it could not be and the tool did not run.
    bool runStructureTool();
    static bool isFolder(const char* path);
    // Reads the dump over the page table.
    void readDump();

    int32_t pageCount() const { return pageCount_; }
    int32_t savedPage() const { return savedPage_; }
    int32_t savedX() const { return savedX_; }
    int32_t savedY() const { return savedY_; }
    int32_t savedSubsample() const { return savedSubsample_; }

    // The size of the page rendered last (page 1 before any rendering).
    int32_t pageWidth() const { return pages[currentIndex]->width(); }
    int32_t pageHeight() const { return pages[currentIndex]->height(); }

    // The ".save" file: read once at construction, rewritten at every show.
    void readPosition();
    void writePosition(int32_t page, int32_t subsample, int32_t x, int32_t y);

    // Renders the window of `page` at `subsample` whose top-left corner lies
    // at (xOffset, yOffset) of the reduced page, at most maxWidth x
    // maxHeight. Never returns null; leaves to the menu on failure.
    PageSegment* renderSegment(int32_t page, int32_t subsample, int32_t maxWidth,
                               int32_t maxHeight, int32_t xOffset, int32_t yOffset);
    FILE* openPipe(const char* command);
    void closePipe(FILE* stream);
    // A white window of width x height, for a page of no pixels.
    PageSegment* whiteSegment(int32_t width, int32_t height);

    void release();
};
