#pragma once

#include <string>

#include "tools/coarser_page.h"

// The pages of a document that could not be decoded, remembered across
// renderer runs in a small file beside the document ("book.djvu.failed"),
// so that a later request for one costs a white window at once instead of
// another attempt (one attempt at a page too large for the GP2X's memory
// costs it seconds). Whoever fails a page notes it: the renderer decoding
// by itself, or the resident decoder. After the decoder has found a page too
// large, the renderer does not try it; a page the decoder found damaged it
// tries once, and notes it in its own words. The file names the document by documentKey: once the
// document is replaced or rewritten, its marks no longer count, and the next
// failure starts the file anew.
//
// The file: the key on its first line, then one line per page, its number, a
// tab and the reason the renderer gives ("12\ttoo large for the device's
// memory"). Read and written never through a link, only when it is a file
// of this user's own; a document whose folder cannot be written is tried
// again at every request, as before.
struct FailedPages {
    // Pages noted at most; a document with more is tried again beyond them.
    static constexpr int kMaxPages = 64;

    static std::string markPath(const std::string& documentPath);

    // True with `reason` set when page `page` (1-based) of the document at
    // `documentPath` failed before.
    static bool find(const std::string& documentPath, int page, std::string& reason);

    // Notes that page `page` failed with `reason`, in place of what was
    // noted of it before.
    static void note(const std::string& documentPath, int page, const std::string& reason);

    // A page too large for the device's memory that is shown coarser, from
    // what `cut` kept of it, is noted with this reason instead: later
    // requests skip its full decode, and decode what was kept at once.
    // "coarser 1/3": the first 1 of its 3 background chunks; "coarser 1/3
    // 50/72": of those, the first 50 of the first chunk's 72 slices.
    static std::string coarserReason(const CoarserCut& cut);
    static bool isCoarser(const std::string& reason, CoarserCut& cut);

    // The pure parts, on the file's text: the reason of `page` for a file of
    // document `key` (false when the file is another document's or lacks the
    // page), and the text after noting a page.
    static bool findIn(const std::string& text, const std::string& key, int page, std::string& reason);
    static std::string withPage(const std::string& text, const std::string& key, int page, const std::string& reason);
};
