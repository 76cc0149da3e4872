#pragma once

#include <cstddef>
#include <string>

// A page whose full decode does not fit the device's memory can still be
// shown whole, coarser: a DjVu page's background (IW44, BG44 chunks) is coded
// progressively, and its first chunk alone gives the whole picture at a
// lower quality, in a fraction of the memory (the coefficients of the later
// chunks' finer slices are never stored). Where even the first chunk does
// not fit, the same holds within it: IW44 decodes exactly the number of
// slices a chunk's header announces, coarsest bands first, so that chunk
// with a smaller count in its header is a whole, coarser picture still.
//
// What is kept of the page: its first `keep` background chunks, and of the
// first, with `slices` > 0, only its first `slices` slices (0: all of them).
struct CoarserCut {
    int keep = 1;
    int slices = 0;
    // Set by pageWithFirstBackgroundChunks: the page's background chunks,
    // and the slices its first one has.
    int chunks = 0;
    int firstSlices = 0;

    // Slices are cut only in a first chunk kept alone: a later chunk goes on
    // from where the first ended.
    bool cutsSlices() const { return keep == 1 && slices > 0 && slices < firstSlices; }
};

// The slice counts tried in turn, finest first, for a page whose first
// background chunk alone does not fit: multiples of ten, as IW44 codes its
// ten bands in turn, one bit plane of each per round, so each step back
// drops a whole plane of the picture's brightness (its colour lags some
// slices behind, and loses one too). On
// the device a 6780 x 9148 photo page fits at 50 of its first chunk's 72
// slices; an attempt that does not fit ends where the heap does, so each
// doomed one costs about as much as the one that fits.
constexpr int kCoarserSlices[] = {50, 40, 30, 20, 10};

// Makes that page: a file of its own holding every chunk of the page
// component at `data` (a FORM:DJVU, with or without the file's "AT&T") but
// the BG44 chunks after the first `cut.keep`, the first with its slice
// count rewritten to `cut.slices` when that is fewer than it has. False when
// it is no such component, when it includes data of other components
// (INCL), which a page file of its own cannot reach, when `cut.slices` is
// no fewer than the first chunk has, or, with no slices asked, when nothing
// would be dropped (no more than `cut.keep` BG44 chunks). Sets
// `cut.chunks` and `cut.firstSlices` whenever the component is read.
bool pageWithFirstBackgroundChunks(const unsigned char* data, size_t size, CoarserCut& cut, std::string& file);
