/*
 * Walks a page form's inner chunks to the first INFO and decodes its bytes. Five bytes are
 * required; later fields are read only as far as the length reaches, and the others keep
 * InfoChunk's defaults.
 */
#include "tools/info_chunk.h"

#include "tools/iff_chunk.h"

namespace {

// The low three bits of the flags byte; other values mean no rotation.
int rotationFromFlags(int flags)
{
    switch (flags & 7) {
    case 6: return 1;
    case 2: return 2;
    case 5: return 3;
    default: return 0;
    }
}

} // namespace

bool readInfoChunk(const unsigned char* data, size_t size, InfoChunk& info)
{
    IffChunk form;
    char formType[4];
    if (!readIffForm(data, size, 0, form, formType) || memcmp(formType, "DJVU", 4) != 0)
        return false;
    size_t formEnd = form.dataOffset + form.dataSize;
    IffChunk chunk;
    size_t offset = form.dataOffset + 4;
    // Each pass moves on by at least the eight header bytes, and readIffChunk fails once no header
    // fits before the form's end, so the walk terminates.
    for (;;) {
        if (!readIffChunk(data, formEnd, offset, chunk))
            return false;
        if (chunk.is("INFO"))
            break;
        offset = chunk.end();
    }
    if (chunk.dataSize < 5)
        return false;

    const unsigned char* bytes = data + chunk.dataOffset;
    size_t length = chunk.dataSize;
    InfoChunk read;
    read.chunkSize = length;
    read.width = static_cast<int>(readBigEndian(bytes, 2));
    read.height = static_cast<int>(readBigEndian(bytes + 2, 2));
    // Minor version first, then a major version that 0xFF marks as absent.
    read.version = bytes[4];
    // Bytes 21 and 1 give 21 + 256 = 277; 21 and 0xFF give 21.
    if (length >= 6 && bytes[5] != 0xFF)
        read.version |= bytes[5] << 8;
    // The resolution alone is little-endian.
    if (length >= 8)
        read.dpi = bytes[6] | (bytes[7] << 8);
    // An out-of-range resolution is replaced by 300, not moved to the nearest bound as gamma is
    // below.
    if (read.dpi < 25 || read.dpi > 6000)
        read.dpi = 300;
    // The byte holds tenths: 22 gives 2.2, while 0 is raised to 0.3.
    if (length >= 9)
        read.gamma = bytes[8] / 10.0;
    if (read.gamma < 0.3)
        read.gamma = 0.3;
    if (read.gamma > 5.0)
        read.gamma = 5.0;
    if (length >= 10)
        read.rotation = rotationFromFlags(bytes[9]);
    info = read;
    return true;
}
