#pragma once

#include <libdjvu/ddjvuapi.h>

#include <string>

#include "tools/coarser_page.h"
#include "tools/mapped_file.h"

// DjVuLibre's decoding library as both tools use it: one context, one
// document opened by name, and the message loop.
//
// Each tool runs once per dump or per redraw, so start-up is most of its
// cost. Two things keep it small:
// - The library parses its XML message catalogs when the context is made,
//   which is most of the work for a small window. The session points it (by
//   DJVU_CONFIG_DIR, in the C locale) at the tiny catalog in "catalog/"
//   beside the tool, which holds no messages: complaints are the tool's own.
// - The library and the C++ runtime are linked statically (CMakeLists.txt).
// The document is opened by name; it is also mapped (`file`), so the
// structure tool reads page headers without the library.
struct LibrarySession {
    ddjvu_context_t* context = nullptr;
    ddjvu_document_t* document = nullptr;
    MappedFile file;        // the document named on the command line
    std::string path;       // the document's path as given to open
    std::string folder;     // where an indirect document's components lie
    std::string firstError; // the library's first complaint, as a short reason
    std::string pageFailure; // why decodePage failed last: kTooLargeForMemory or the complaint

    // `toolPath` is the tool's argv[0], the fallback for finding the catalog.
    explicit LibrarySession(const char* toolPath);
    ~LibrarySession();
    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;

    // Opens (and maps) the document and waits until the library has read its
    // directory.
    // False with `reason` set when the file cannot be read or is no DjVu
    // document the library can open.
    bool open(const char* path, std::string& reason);

    // Handles every queued message, first waiting for one when `wait` is set.
    void handleMessages(bool wait);

    // The library's facts of page `index` (0-based), waiting for them.
    bool pageInfo(int index, ddjvu_pageinfo_t& info);

    // Waits until `page` is decoded. False when decoding failed, with
    // `pageFailure` set.
    bool decodePage(ddjvu_page_t* page);

    // Sets `pageFailure` for a page the library could not even make (its
    // file missing from an indirect document), once the library says why.
    void pageNotMade();

    // Page `index` (0-based) decoded from what `cut` keeps of it
    // (tools/coarser_page.h), for a page whose full decode does not fit:
    // when that does not fit either (or keeps all there is), from its first
    // background chunk cut to each count of kCoarserSlices below in turn,
    // until one fits. Null when none can be made or fits. `cut` then says
    // what the page was decoded from. The page belongs to a document of its
    // own, `owner`, which the caller releases after the page.
    ddjvu_page_t* decodeCoarser(int index, CoarserCut& cut, ddjvu_document_t*& owner);
    // The page as `cut` keeps it, with its decoding started in the library's
    // thread, not waited for (a decode ahead): null when it cannot be made.
    ddjvu_page_t* startCoarser(int index, CoarserCut& cut, ddjvu_document_t*& owner);

    // The reason given for a page whose decoding ran out of memory: the
    // device's heap ceiling refused it more, or the library says so.
    static constexpr const char* kTooLargeForMemory = "too large for the device's memory";

    // Growths of the heap the device's ceiling refused so far (0 elsewhere).
    static unsigned long heapRefusals();
    // Whether a decoding that failed, begun when the ceiling had refused
    // `refusedBefore` growths, failed for memory: refused more since, or the
    // library's complaint says so.
    bool failedForMemory(unsigned long refusedBefore) const;

private:
    bool coarserFile(int index, CoarserCut& cut, std::string& coarser);
    // With the last sleep's overrun on a 10 ms tick, at most 50 ms.
    static constexpr int kErrorWaitMilliseconds = 30;
    void awaitError();
};

// Ends the tool at once with `status` after flushing standard output and
// error. No destructor runs: the library's decoding threads may still be
// winding down, and the process's static objects must not go under them.
[[noreturn]] void endTool(int status);

// Writes all `count` bytes to standard output, in as few writes as the
// output takes; false when it fails.
bool writeToOutput(const void* bytes, size_t count);
