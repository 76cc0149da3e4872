#pragma once

#include <libdjvu/ddjvuapi.h>

#include <cstddef>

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

    static size_t pitch(int width) { return 3 * static_cast<size_t>(width); }

    // Fills `records` (pitch(band.width) x band.height bytes) with the band
    // of the page reduced by `subsample`: white wherever it lies off the
    // page, and everywhere when the page did not decode.
    void render(ddjvu_page_t* page, bool decoded, int fullWidth, int fullHeight, int subsample,
                const PixelRect& band, unsigned char* records) const;
};
