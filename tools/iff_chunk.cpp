/*
 * Decodes chunk headers from a buffer, checking bounds before reading any byte. Both readers may
 * already have overwritten the caller's chunk when they return false, so its contents count only
 * on success.
 */
#include "tools/iff_chunk.h"

unsigned long readBigEndian(const unsigned char* bytes, int count)
{
    unsigned long value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

bool readIffChunk(const unsigned char* data, size_t size, size_t offset, IffChunk& chunk)
{
    // The offset is tested first because the sizes are unsigned: size - offset would wrap round to
    // a huge number.
    if (offset > size || size - offset < 8)
        return false;
    memcpy(chunk.id, data + offset, 4);
    chunk.dataOffset = offset + 8;
    chunk.dataSize = readBigEndian(data + offset + 4, 4);
    return chunk.dataSize <= size - chunk.dataOffset;
}

bool readIffForm(const unsigned char* data, size_t size, size_t offset, IffChunk& chunk, char formType[4])
{
    if (offset <= size && size - offset >= 4 && memcmp(data + offset, "AT&T", 4) == 0)
        offset += 4;
    // Eight bytes of header plus four of form type.
    if (offset > size || size - offset < 12)
        return false;
    memcpy(chunk.id, data + offset, 4);
    chunk.dataOffset = offset + 8;
    chunk.dataSize = readBigEndian(data + offset + 4, 4);
    if (chunk.dataSize > size - chunk.dataOffset)
        chunk.dataSize = size - chunk.dataOffset;
    if (!chunk.is("FORM") || chunk.dataSize < 4)
        return false;
    memcpy(formType, data + chunk.dataOffset, 4);
    return true;
}
