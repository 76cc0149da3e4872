#include "tools/window_rows.h"

#include <cstring>

#include "protocol/render_request.h"
#include "tools/window_placement.h"

namespace {

// White pixels from `first` up to `end` (in pixels) of one record.
void whiten(unsigned char* record, int first, int end)
{
    if (end > first)
        memset(record + 2 * static_cast<size_t>(first), 0xFF, 2 * static_cast<size_t>(end - first));
}

// The part's pixels in white, where the library drew nothing there.
void whitenPart(unsigned char* records, size_t pitch, const WindowPlacement& placement)
{
    for (int row = placement.partRow; row < placement.partRow + placement.part.height; ++row)
        whiten(records + row * pitch, placement.partColumn, placement.partColumn + placement.part.width);
}

} // namespace

WindowRows::WindowRows()
{
    unsigned int masks[3] = {kRecordRedMask, kRecordGreenMask, kRecordBlueMask};
    format = ddjvu_format_create(DDJVU_FORMAT_RGBMASK16, 3, masks);
    ddjvu_format_set_row_order(format, 1);
    ddjvu_format_set_ditherbits(format, 24);
}

WindowRows::~WindowRows()
{
    if (format != nullptr)
        ddjvu_format_release(format);
}

void WindowRows::render(ddjvu_page_t* page, bool decoded, int fullWidth, int fullHeight, int subsample,
                        const PixelRect& band, unsigned char* records) const
{
    size_t rowPitch = pitch(band.width);
    WindowPlacement placement = placeWindow(fullWidth, fullHeight, subsample, band);
    bool showsPage = decoded && placement.showsPage;
    int partEnd = placement.partRow + placement.part.height;
    // Each byte once: the zero third of every record, and white only where
    // the page's part does not go.
    for (int row = 0; row < band.height; ++row) {
        unsigned char* record = records + row * rowPitch;
        memset(record + 2 * static_cast<size_t>(band.width), 0, band.width);
        if (!showsPage || row < placement.partRow || row >= partEnd) {
            whiten(record, 0, band.width);
        } else {
            whiten(record, 0, placement.partColumn);
            whiten(record, placement.partColumn + placement.part.width, band.width);
        }
    }
    if (!showsPage)
        return;
    ddjvu_rect_t pageRect{0, 0, static_cast<unsigned>(placement.renderWidth),
                          static_cast<unsigned>(placement.renderHeight)};
    ddjvu_rect_t partRect{placement.part.x, placement.part.y, static_cast<unsigned>(placement.part.width),
                          static_cast<unsigned>(placement.part.height)};
    unsigned char* target = records + placement.partRow * rowPitch + 2 * static_cast<size_t>(placement.partColumn);
    // False for a page without image data, which the library leaves
    // untouched: it shows white.
    if (!ddjvu_page_render(page, DDJVU_RENDER_COLOR, &pageRect, &partRect, format, rowPitch,
                           reinterpret_cast<char*>(target)))
        whitenPart(records, rowPitch, placement);
}
