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
// reader out of the document.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/library_session.h"
#include "tools/message_text.h"
#include "tools/render_options.h"
#include "tools/window_placement.h"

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
    while (count > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            die(std::string("cannot write the window: ") + strerror(errno));
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

// White pixels, then the zero bytes that end every record.
void fillWhite(unsigned char* records, int rows, int width)
{
    size_t pitch = 3 * static_cast<size_t>(width);
    for (int row = 0; row < rows; ++row) {
        unsigned char* record = records + row * pitch;
        memset(record, 0xFF, 2 * static_cast<size_t>(width));
        memset(record + 2 * static_cast<size_t>(width), 0, width);
    }
}

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string complaint = parseRenderOptions(argc, argv, options);
    if (!complaint.empty())
        die(complaint);

    LibrarySession session(argv[0]);
    std::string reason;
    if (!session.open(options.path, reason))
        die(std::string("cannot open '") + options.path + "': " + reason);
    int pageCount = ddjvu_document_get_pagenum(session.document);
    if (options.page > pageCount)
        die("page " + std::to_string(options.page) + " is not in '" + options.path + "', which has " +
            std::to_string(pageCount) + (pageCount == 1 ? " page" : " pages"));

    ddjvu_page_t* page = ddjvu_page_create_by_pageno(session.document, options.page - 1);
    if (page == nullptr)
        die("the DjVu library cannot make page " + std::to_string(options.page));
    bool decoded = session.decodePage(page);
    int fullWidth = decoded ? ddjvu_page_get_width(page) : 0;
    int fullHeight = decoded ? ddjvu_page_get_height(page) : 0;

    PixelRect window{options.segmentX, options.segmentY, options.segmentWidth, options.segmentHeight};
    if (!options.hasSegment) {
        if (!decoded)
            die("page " + std::to_string(options.page) + " cannot be decoded (" + session.firstError +
                ") and without -segment its size is unknown");
        window = PixelRect{0, 0, fullWidth / options.subsample, fullHeight / options.subsample};
        if (window.width == 0 || window.height == 0)
            die("page " + std::to_string(options.page) + " is smaller than the subsample");
    }
    if (!decoded)
        fprintf(stderr, "ddjvu: %s\n",
                singleLine("page " + std::to_string(options.page) + " of '" + options.path +
                           "' cannot be decoded (" + session.firstError + "); it is delivered white")
                    .c_str());

    unsigned int masks[3] = {0xF800, 0x07E0, 0x001F};
    ddjvu_format_t* format = ddjvu_format_create(DDJVU_FORMAT_RGBMASK16, 3, masks);
    ddjvu_format_set_row_order(format, 1);
    ddjvu_format_set_ditherbits(format, 24);

    size_t pitch = 3 * static_cast<size_t>(window.width);
    int bandRows = static_cast<int>(std::max<size_t>(1, kBandBytes / pitch));
    if (bandRows > window.height)
        bandRows = window.height;
    std::vector<unsigned char> band(pitch * bandRows);
    for (int bandTop = 0; bandTop < window.height; bandTop += bandRows) {
        int rows = std::min(bandRows, window.height - bandTop);
        PixelRect bandWindow{window.x, window.y + window.height - bandTop - rows, window.width, rows};
        fillWhite(band.data(), rows, window.width);
        WindowPlacement placement = placeWindow(fullWidth, fullHeight, options.subsample, bandWindow);
        if (decoded && placement.showsPage) {
            ddjvu_rect_t pageRect{0, 0, static_cast<unsigned>(placement.renderWidth),
                                  static_cast<unsigned>(placement.renderHeight)};
            ddjvu_rect_t partRect{placement.part.x, placement.part.y, static_cast<unsigned>(placement.part.width),
                                  static_cast<unsigned>(placement.part.height)};
            unsigned char* target = band.data() + placement.partRow * pitch + 2 * static_cast<size_t>(placement.partColumn);
            // False for a page without image data: it stays white.
            ddjvu_page_render(page, DDJVU_RENDER_COLOR, &pageRect, &partRect, format, pitch,
                              reinterpret_cast<char*>(target));
        }
        writeAll(band.data(), pitch * rows);
    }
    endTool(decoded ? 0 : 2);
}
