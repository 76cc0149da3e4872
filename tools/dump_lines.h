#pragma once

#include <cstddef>
#include <string>

#include "tools/info_chunk.h"

// The two kinds of line the structure dump consists of, in the shapes
// DjVuLibre's djvudump prints them for a bundled document, since those are
// the shapes the viewer's scan reads:
//
//     DIRM [633]        Document directory (bundled, 75 files 71 pages)
//       INFO [10]         DjVu 2550x3300, v21, 300 dpi, gamma=2.2
//
// The directory line says "bundled" for every kind of document (a single
// page and an indirect index too), and the page line gives the size the page
// is rendered at, after its rotation. Each line ends in a newline.
std::string directoryLine(size_t chunkSize, int files, int pages);
std::string pageLine(const InfoChunk& info);
