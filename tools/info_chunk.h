#pragma once

#include <cstddef>

// The facts of a page's INFO chunk, with the defaults and bounds DjVuLibre's
// decoder applies, so the dump states what the renderer will use.
struct InfoChunk {
    size_t chunkSize = 0;
    int width = 0;  // as stored, before the page's rotation
    int height = 0;
    int version = 0;
    int dpi = 300;
    double gamma = 2.2;
    int rotation = 0; // quarter turns counter-clockwise, as DjVuLibre numbers them

    // The size the page is rendered at: turned by a quarter, width and height trade places.
    int renderedWidth() const { return (rotation & 1) ? height : width; }
    int renderedHeight() const { return (rotation & 1) ? width : height; }
};

// Reads the INFO chunk of the page component that starts at `data` (a FORM
// of type DJVU, with or without the file's "AT&T"). Only the header is read;
// nothing is decoded. False when the component is not such a page or its
// INFO is too short to hold a version; the caller then asks the library.
bool readInfoChunk(const unsigned char* data, size_t size, InfoChunk& info);
