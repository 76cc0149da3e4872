// The renderer the viewer runs for every redraw:
//
//     .tools/ddjvu -format=gp2x -page=P -segment=WxH+X+Y -subsample=S <path>
//
// writes exactly H records, the window's top row first, each 3 x W bytes: W
// pixels of RGB565 in the host's byte order, then W zero bytes the viewer
// never shows. The window is counted in pixels of the page reduced by S
// (full size / S, rounded down) with Y from the page's bottom edge, as
// DjVuLibre's own ddjvu counts; its pixels are the ones that ddjvu renders
// for the same window. Whatever of the window lies off the page is white.
//
// Bad options, a page outside the document or a document that cannot be
// opened: nothing on standard output, one line on standard error, exit 1.
// A page that cannot be decoded: the whole window in white, one line on
// standard error, exit 2; the viewer, which has already saved this page as
// the reading position, then shows a blank page instead of locking the
// reader out of the document. A page whose full decode does not fit the
// device's memory: the window of the page decoded from its first background
// chunk, or from fewer of that chunk's slices where it alone does not fit
// either (tools/coarser_page.h), one line on standard error, exit 0.
//
// Each redraw of a document is first asked of that document's resident
// decoder (tools/resident_decoder.h), which keeps decoded pages between
// redraws; whatever it cannot answer the tool decodes itself, as here. A
// page that failed before, here or in the decoder (tools/failed_pages.h),
// is delivered white at once, with the same line and status.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "protocol/render_request.h"
#include "tools/decoder_client.h"
#include "tools/failed_pages.h"
#include "tools/library_session.h"
#include "tools/message_text.h"
#include "tools/record_buffer.h"
#include "tools/window_rows.h"

namespace {

// Windows taller than this many bytes of records are rendered and written in
// bands, so memory stays bounded whatever window is asked for. The viewer's
// 320 x 240 window is one band.
constexpr size_t kBandBytes = 1 << 20;

[[noreturn]] void die(const std::string& complaint, int status = 1)
{
    fprintf(stderr, "ddjvu: %s\n", singleLine(complaint).c_str());
    endTool(status);
}

void writeAll(const unsigned char* bytes, size_t count)
{
    if (!writeToOutput(bytes, count))
        die(std::string("cannot write the window: ") + strerror(errno));
}

// Writes the window of `page` (white when it did not decode, saying why on
// standard error), then ends with 0, or 2 for a page that did not decode.
[[noreturn]] void deliver(const RenderRequest& request, ddjvu_page_t* page, bool decoded, const std::string& reason)
{
    int fullWidth = decoded ? ddjvu_page_get_width(page) : 0;
    int fullHeight = decoded ? ddjvu_page_get_height(page) : 0;

    PixelRect window{request.x, request.y, request.width, request.height};
    if (!request.hasWindow) {
        if (!decoded)
            die("page " + std::to_string(request.page) + " cannot be decoded (" + reason +
                ") and without -segment its size is unknown");
        window = PixelRect{0, 0, fullWidth / request.subsample, fullHeight / request.subsample};
        if (window.width == 0 || window.height == 0)
            die("page " + std::to_string(request.page) + " is smaller than the subsample");
    }
    if (!decoded)
        fprintf(stderr, "ddjvu: %s\n",
                singleLine("page " + std::to_string(request.page) + " of '" + request.path +
                           "' cannot be decoded (" + reason + "); it is delivered white")
                    .c_str());

    WindowRows rows;
    size_t pitch = WindowRows::pitch(window.width);
    int bandRows = static_cast<int>(std::max<size_t>(1, kBandBytes / pitch));
    if (bandRows > window.height)
        bandRows = window.height;
    RecordBuffer band;
    band.resize(pitch * bandRows);
    for (int bandTop = 0; bandTop < window.height; bandTop += bandRows) {
        int height = std::min(bandRows, window.height - bandTop);
        PixelRect bandWindow{window.x, window.y + window.height - bandTop - height, window.width, height};
        rows.render(page, decoded, fullWidth, fullHeight, request.subsample, bandWindow, band.data());
        writeAll(band.data(), pitch * height);
    }
    endTool(decoded ? 0 : 2);
}

// The one line for a page shown coarser than it is.
void sayCoarser(const RenderRequest& request, const CoarserCut& cut)
{
    std::string slices;
    if (cut.cutsSlices())
        slices = ", cut to the first " + std::to_string(cut.slices) + " of its " + std::to_string(cut.firstSlices) +
                 " slices";
    fprintf(stderr, "ddjvu: %s\n",
            singleLine("page " + std::to_string(request.page) + " of '" + request.path + "' is " +
                       LibrarySession::kTooLargeForMemory + ": it is shown coarser, from the first " +
                       std::to_string(cut.keep) + " of its " + std::to_string(cut.chunks) + " background chunks" +
                       slices)
                .c_str());
}

// `coarser`: the page was noted as shown coarser, from what `noted` keeps of
// it, so its full decode, which does not fit, is not tried again.
[[noreturn]] void renderInProcess(const RenderRequest& request, const char* toolPath, bool coarser,
                                  const CoarserCut& noted)
{
    const char* path = request.path.c_str();
    LibrarySession session(toolPath);
    std::string reason;
    if (!session.open(path, reason))
        die(std::string("cannot open '") + path + "': " + reason);
    int pageCount = ddjvu_document_get_pagenum(session.document);
    if (request.page > pageCount)
        die("page " + std::to_string(request.page) + " is not in '" + path + "', which has " +
            std::to_string(pageCount) + (pageCount == 1 ? " page" : " pages"));

    // A page whose file an indirect document lacks cannot even be made: it
    // is delivered white like a page that does not decode.
    ddjvu_page_t* page = nullptr;
    bool decoded = false;
    if (!coarser) {
        page = ddjvu_page_create_by_pageno(session.document, request.page - 1);
        if (page == nullptr)
            session.pageNotMade();
        decoded = page != nullptr && session.decodePage(page);
    }
    if (!decoded && (coarser || session.pageFailure == LibrarySession::kTooLargeForMemory)) {
        // The whole picture from what fits of it.
        if (page != nullptr)
            ddjvu_page_release(page);
        CoarserCut cut = coarser ? noted : CoarserCut{};
        ddjvu_document_t* owner = nullptr;
        page = session.decodeCoarser(request.page - 1, cut, owner);
        if (page != nullptr) {
            // Unchanged, the note is left as it is.
            FailedPages::note(request.path, request.page, FailedPages::coarserReason(cut));
            sayCoarser(request, cut);
            deliver(request, page, true, "");
        }
        session.pageFailure = LibrarySession::kTooLargeForMemory;
    }
    if (!decoded)
        FailedPages::note(request.path, request.page, session.pageFailure);
    deliver(request, page, decoded, session.pageFailure);
}

// A page that failed before: white, as when it fails now.
[[noreturn]] void deliverFailed(const RenderRequest& request, const std::string& reason)
{
    deliver(request, nullptr, false, reason);
}

} // namespace

int main(int argc, char** argv)
{
    RenderRequest request;
    std::string complaint = RenderRequest::parse(argc, argv, request);
    if (!complaint.empty())
        die(complaint);

    // Before the library starts here: the first request forks the decoder.
    DecoderClient client{DecoderSettings::fromEnvironment(), ""};
    std::string failure;
    CoarserCut cut;
    bool noted = FailedPages::find(request.path, request.page, failure);
    bool coarser = noted && FailedPages::isCoarser(failure, cut);
    if (noted && !coarser) {
        client.trace("failed before");
        deliverFailed(request, failure);
    }
    RecordBuffer records;
    if (client.fetch(request, argv[0], records)) {
        client.trace("resident");
        // The decoder may just have found the page too large for a full decode.
        if (FailedPages::find(request.path, request.page, failure) && FailedPages::isCoarser(failure, cut))
            sayCoarser(request, cut);
        writeAll(records.data(), records.size);
        endTool(0);
    }
    // The decoder may just have found the page too large: its full decode is
    // not tried again here. A page it found damaged is, once, so that the
    // complaint is the renderer's own, word for word.
    if (!coarser && FailedPages::find(request.path, request.page, failure)) {
        coarser = FailedPages::isCoarser(failure, cut);
        if (!coarser && failure == LibrarySession::kTooLargeForMemory) {
            client.trace("failed in the decoder");
            deliverFailed(request, failure);
        }
    }
    client.trace("in-process: " + client.why);
    renderInProcess(request, argv[0], coarser, cut);
}
