/*
 * Sends marks as zero-length writes to negative descriptors, which fail without reaching an open
 * file, and takes the heap peak from a weak function whose address is null when nothing defines
 * it.
 */
#include "tools/decoder_marks.h"

#include <unistd.h>

// Only the device's system layer defines it (platform/gp2x_system/memory.cpp).
extern "C" size_t gp2x_heap_peak() __attribute__((weak));

void DecoderMarks::note(bool wanted, int which)
{
    if (wanted && write(-1000 - which, "", 0) < 0) {
    }
}

size_t DecoderMarks::heapPeakBytes()
{
    return gp2x_heap_peak != nullptr ? gp2x_heap_peak() : 0;
}

void DecoderMarks::noteHeapPeak(bool wanted)
{
    size_t peak = wanted ? heapPeakBytes() : 0;
    if (peak > 0)
        note(true, heapPeakMark(peak));
}
