#include "tools/record_buffer.h"

void RecordBuffer::resize(size_t count)
{
    // Never shrinks, so a decoder that answers windows of one size allocates once.
    if (count > capacity) {
        bytes.reset(new unsigned char[count]);
        capacity = count;
    }
    size = count;
}
