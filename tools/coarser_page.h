#pragma once

#include <cstddef>
#include <string>

// A page whose full decode does not fit the device's memory can still be
// shown whole, coarser: a DjVu page's background (IW44, BG44 chunks) is coded
// progressively, and its first chunk alone gives the whole picture at a
// lower quality, in a fraction of the memory (the coefficients of the later
// chunks' finer slices are never stored). This makes that page: a file of
// its own holding every chunk of the page component at `data` (a FORM:DJVU,
// with or without the file's "AT&T") but the BG44 chunks after the first
// `keep`. False when it is no such component, when it includes data of other
// components (INCL), which a page file of its own cannot reach, or when it
// has no more than `keep` BG44 chunks, so nothing would be dropped.
// `backgroundChunks` is set to the number it has.
bool pageWithFirstBackgroundChunks(const unsigned char* data, size_t size, int keep, std::string& file,
                                   int& backgroundChunks);
