#pragma once

#include <string>

#include "document/render_request.h"

// What the renderer is asked for on its command line:
//
//     ddjvu [-format=gp2x] [-page=P] [-segment=WxH+X+Y] [-subsample=S] <path>
//
// The path is always the last argument and is never read as an option, so a
// document named "-page=2" is still a document. Without -segment the window
// is the whole reduced page.
struct RenderOptions {
    int page = 1;
    int subsample = 1;
    bool hasSegment = false;
    int segmentWidth = 0;
    int segmentHeight = 0;
    int segmentX = 0;
    int segmentY = 0; // from the page's bottom edge, as DjVuLibre counts
    const char* path = nullptr;
};

// Largest width, height or offset a window may have: DjVu pages are at most
// 65535 pixels on a side, so nothing beyond that can be on a page.
constexpr int kMaxWindowCoordinate = 65535;

// Parses argv[1..argc-1] into `options`. Returns an empty string on success,
// otherwise the one-line complaint for standard error (without a newline).
// Pure: no I/O, so it can be fuzzed.
std::string parseRenderOptions(int argc, const char* const* argv, RenderOptions& options);
