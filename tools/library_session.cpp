#include "tools/library_session.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>

#include "protocol/decoder_link.h"
#include "tools/coarser_page.h"
#include "tools/document_directory.h"
#include "tools/message_text.h"

// Only the device's system layer defines it (platform/gp2x_system/memory.cpp):
// how often the heap was refused growth at its ceiling.
extern "C" unsigned long gp2x_heap_refusals() __attribute__((weak));

namespace {

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder the running tool lies in, so the stage can be copied anywhere.
std::string toolFolder(const char* toolPath)
{
    char target[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
    if (length > 0) {
        target[length] = '\0';
        return folderOf(target);
    }
    return folderOf(toolPath != nullptr ? toolPath : "");
}

} // namespace

LibrarySession::LibrarySession(const char* toolPath)
{
    // In each catalog folder the library first tries a subfolder named for
    // the language that LANGUAGE or the locale asks for. The C locale asks
    // for "en", which the tool's catalog has, so the library never gets to
    // the system's large message files.
    std::string catalog = toolFolder(toolPath) + "catalog";
    setenv("DJVU_CONFIG_DIR", catalog.c_str(), 1);
    setenv("LC_ALL", "C", 1);
    unsetenv("LANGUAGE");
    // No program name: given one, the library also searches the folders
    // around the program for catalogs, which doubles the cost of the context.
    context = ddjvu_context_create(nullptr);
}

LibrarySession::~LibrarySession()
{
    if (document != nullptr)
        ddjvu_document_release(document);
    if (context != nullptr)
        ddjvu_context_release(context);
}

bool LibrarySession::open(const char* path, std::string& reason)
{
    if (context == nullptr) {
        reason = "the DjVu library did not start";
        return false;
    }
    if (!file.open(path, reason))
        return false;
    this->path = path;
    folder = folderOf(path);
    // By name, so the library reads the document and an indirect document's
    // components through file-backed pools. Fed as a stream instead, the
    // library's reader thread may look for data just before the writer adds
    // it and the end-of-stream flag together, and then takes a whole, valid
    // document for a truncated one.
    document = ddjvu_document_create_by_filename(context, path, 0);
    if (document == nullptr) {
        reason = "the DjVu library did not start";
        return false;
    }
    while (!ddjvu_document_decoding_done(document))
        handleMessages(true);
    if (ddjvu_document_decoding_error(document)) {
        awaitError();
        reason = "not a DjVu document";
        if (!firstError.empty())
            reason += " (" + firstError + ")";
        return false;
    }
    return true;
}

// The library marks a document or page failed before it queues the
// complaint that says why; it queues one on nearly every failure, but not
// always (out of memory, the complaint itself may find no room), so the wait
// is bounded by time. Each round lets the library's threads run first: on
// the device they run only when this one gives way. A sleep of 1 ms lasts up
// to two 10 ms ticks on Linux 2.4, so the last one ends at most 20 ms after
// the bound.
void LibrarySession::awaitError()
{
    long long deadline = DecoderLink::now() + kErrorWaitMilliseconds;
    for (;;) {
        handleMessages(false);
        if (!firstError.empty() || DecoderLink::now() >= deadline)
            return;
        sched_yield();
        handleMessages(false);
        if (!firstError.empty())
            return;
        usleep(1000);
    }
}

unsigned long LibrarySession::heapRefusals()
{
    return gp2x_heap_refusals != nullptr ? gp2x_heap_refusals() : 0;
}

void LibrarySession::handleMessages(bool wait)
{
    if (wait)
        ddjvu_message_wait(context);
    while (const ddjvu_message_t* message = ddjvu_message_peek(context)) {
        if (message->m_any.tag == DDJVU_ERROR && firstError.empty())
            firstError = libraryReason(message->m_error.message);
        ddjvu_message_pop(context);
    }
}

bool LibrarySession::pageInfo(int index, ddjvu_pageinfo_t& info)
{
    ddjvu_status_t status;
    while ((status = ddjvu_document_get_pageinfo(document, index, &info)) < DDJVU_JOB_OK)
        handleMessages(true);
    if (status != DDJVU_JOB_OK)
        awaitError();
    return status == DDJVU_JOB_OK;
}

void LibrarySession::pageNotMade()
{
    firstError.clear();
    awaitError();
    pageFailure = firstError;
}

// The file of page `index` as `cut` keeps it, made
// from its component: the whole file, a part of a bundled document or a file
// beside an indirect one.
bool LibrarySession::coarserFile(int index, CoarserCut& cut, std::string& coarser)
{
    ddjvu_document_type_t type = ddjvu_document_get_type(document);
    if (type == DDJVU_DOCTYPE_SINGLEPAGE)
        return pageWithFirstBackgroundChunks(file.data, file.size, cut, coarser);
    int fileNumber = -1;
    int fileCount = ddjvu_document_get_filenum(document);
    ddjvu_fileinfo_t info;
    for (int number = 0; number < fileCount && fileNumber < 0; ++number)
        if (ddjvu_document_get_fileinfo(document, number, &info) == DDJVU_JOB_OK && info.type == 'P' &&
            info.pageno == index)
            fileNumber = number;
    DocumentDirectory directory;
    if (fileNumber < 0 || !readDocumentDirectory(file.data, file.size, directory) || directory.fileCount != fileCount)
        return false;
    if (type == DDJVU_DOCTYPE_BUNDLED && directory.bundled) {
        size_t offset = directory.offsets[fileNumber];
        return pageWithFirstBackgroundChunks(file.data + offset, file.size - offset, cut, coarser);
    }
    MappedFile component;
    std::string ignored;
    return type == DDJVU_DOCTYPE_INDIRECT && !directory.bundled && info.name != nullptr &&
           component.open(folder + info.name, ignored) &&
           pageWithFirstBackgroundChunks(component.data, component.size, cut, coarser);
}

ddjvu_page_t* LibrarySession::startCoarser(int index, CoarserCut& cut, ddjvu_document_t*& owner)
{
    owner = nullptr;
    std::string coarser;
    if (!coarserFile(index, cut, coarser))
        return nullptr;
    // Fed whole and closed before any page is asked for.
    ddjvu_document_t* reduced = ddjvu_document_create(context, nullptr, 0);
    if (reduced == nullptr)
        return nullptr;
    ddjvu_stream_write(reduced, 0, coarser.data(), static_cast<unsigned long>(coarser.size()));
    ddjvu_stream_close(reduced, 0, 0);
    coarser = std::string();
    while (!ddjvu_document_decoding_done(reduced))
        handleMessages(true);
    ddjvu_page_t* page = ddjvu_document_decoding_error(reduced) ? nullptr : ddjvu_page_create_by_pageno(reduced, 0);
    if (page == nullptr) {
        ddjvu_document_release(reduced);
        return nullptr;
    }
    owner = reduced;
    return page;
}

ddjvu_page_t* LibrarySession::decodeCoarser(int index, CoarserCut& cut, ddjvu_document_t*& owner)
{
    CoarserCut tried = cut;
    size_t next = 0;
    for (;;) {
        ddjvu_page_t* page = startCoarser(index, tried, owner);
        if (page != nullptr) {
            if (decodePage(page)) {
                cut = tried;
                return page;
            }
            ddjvu_page_release(page);
            ddjvu_document_release(owner);
            owner = nullptr;
            if (pageFailure != kTooLargeForMemory)
                return nullptr;
        } else if (tried.slices > 0) {
            return nullptr;
        }
        // A page of one background chunk has no chunks to drop: its slices
        // are cut at once.
        int fewer = tried.slices > 0 ? tried.slices : tried.firstSlices;
        while (next < sizeof kCoarserSlices / sizeof kCoarserSlices[0] && kCoarserSlices[next] >= fewer)
            ++next;
        if (next == sizeof kCoarserSlices / sizeof kCoarserSlices[0])
            return nullptr;
        tried.keep = 1;
        tried.slices = kCoarserSlices[next++];
    }
}

bool LibrarySession::failedForMemory(unsigned long refusedBefore) const
{
    return heapRefusals() != refusedBefore || firstError.find("outofmemory") != std::string::npos ||
           firstError.find("bad_alloc") != std::string::npos;
}

bool LibrarySession::decodePage(ddjvu_page_t* page)
{
    // Each page's own complaint.
    firstError.clear();
    pageFailure.clear();
    unsigned long refusedBefore = heapRefusals();
    while (!ddjvu_page_decoding_done(page))
        handleMessages(true);
    if (ddjvu_page_decoding_error(page)) {
        awaitError();
        pageFailure = failedForMemory(refusedBefore) ? kTooLargeForMemory : firstError;
        return false;
    }
    return true;
}

bool writeToOutput(const void* bytes, size_t count)
{
    auto* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        ssize_t written = write(STDOUT_FILENO, at, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

void endTool(int status)
{
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}
