#include "tools/window_rows.h"

#include <cstring>

#include "protocol/render_request.h"
#include "tools/window_placement.h"

namespace {

// White pixels, then the zero bytes that end every record.
void fillWhite(unsigned char* records, int rows, int width)
{
    size_t pitch = WindowRows::pitch(width);
    for (int row = 0; row < rows; ++row) {
        unsigned char* record = records + row * pitch;
        memset(record, 0xFF, 2 * static_cast<size_t>(width));
        memset(record + 2 * static_cast<size_t>(width), 0, width);
    }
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
    fillWhite(records, band.height, band.width);
    WindowPlacement placement = placeWindow(fullWidth, fullHeight, subsample, band);
    if (!decoded || !placement.showsPage)
        return;
    ddjvu_rect_t pageRect{0, 0, static_cast<unsigned>(placement.renderWidth),
                          static_cast<unsigned>(placement.renderHeight)};
    ddjvu_rect_t partRect{placement.part.x, placement.part.y, static_cast<unsigned>(placement.part.width),
                          static_cast<unsigned>(placement.part.height)};
    unsigned char* target = records + placement.partRow * rowPitch + 2 * static_cast<size_t>(placement.partColumn);
    // False for a page without image data: it stays white.
    ddjvu_page_render(page, DDJVU_RENDER_COLOR, &pageRect, &partRect, format, rowPitch,
                      reinterpret_cast<char*>(target));
}
