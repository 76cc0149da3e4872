#pragma once

#include <libdjvu/ddjvuapi.h>

#include <cstddef>
#include <cstdint>

#include "protocol/render_request.h"

#include "tools/pixel_rect.h"

// The renderer's records for one band of a window: 3 x W bytes a row, W
// pixels of RGB565 in the host's byte order, then W zero bytes. The
// in-process renderer and the resident decoder both make them here, so
// their bytes cannot differ.
struct WindowRows {
    ddjvu_format_t* format = nullptr;

    WindowRows();
    ~WindowRows();
    WindowRows(const WindowRows&) = delete;
    WindowRows& operator=(const WindowRows&) = delete;

    // 64 bits, so a product with a row count cannot wrap on a 32-bit target.
    static uint64_t pitch(int width) { return recordPitch(width); }

    // Fills `records` (pitch(band.width) x band.height bytes) with the band
    // of the page reduced by `subsample`: white wherever it lies off the
    // page, and everywhere when the page did not decode.
    void render(ddjvu_page_t* page, bool decoded, int fullWidth, int fullHeight, int subsample,
                const PixelRect& band, unsigned char* records) const;
};
