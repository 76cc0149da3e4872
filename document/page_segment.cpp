/*
 * Owns a malloc'd pixel buffer and frees it.
 */
#include "document/page_segment.h"

#include <cstdlib>

PageSegment::PageSegment(uint8_t* pixels, int32_t rows, int32_t width, int32_t pitch,
                         uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                         uint32_t alphaMask)
    : pixels(pixels), byteSize(rows * pitch), rows(rows), pitch(pitch), width(width),
      redMask(redMask), greenMask(greenMask), blueMask(blueMask), alphaMask(alphaMask)
{
}

void PageSegment::release()
{
    free(pixels);
    // Since free accepts null, the destructor can run after an explicit release().
    pixels = nullptr;
}
