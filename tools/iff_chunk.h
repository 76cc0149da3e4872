#pragma once

#include <cstddef>
#include <cstring>

// One chunk header of an IFF file as DjVu uses it: a four-letter id, then the
// data size as a big-endian 32-bit number, then the data, padded to an even
// length. Reading never trusts a size: a chunk must fit in what is there.
struct IffChunk {
    char id[4] = {};
    size_t dataOffset = 0; // from the start of the buffer
    size_t dataSize = 0;

    bool is(const char* name) const { return memcmp(id, name, 4) == 0; }
    // Offset of the next chunk's header, counting the pad byte.
    size_t end() const { return dataOffset + dataSize + (dataSize & 1); }
};

unsigned long readBigEndian(const unsigned char* bytes, int count);

// Reads the chunk header at `offset` of `data`. False when the header or the
// data it announces does not fit in `size` bytes.
bool readIffChunk(const unsigned char* data, size_t size, size_t offset, IffChunk& chunk);

// Reads the FORM chunk at `offset`, skipping the "AT&T" that starts a file,
// and its four-letter form type. On success `formType` holds it and `chunk`
// the whole form, whose data (after the type) holds the inner chunks. A form
// that announces more than is there is cut to what is there, so the chunks
// at the head of a truncated file can still be read.
bool readIffForm(const unsigned char* data, size_t size, size_t offset, IffChunk& chunk, char formType[4]);
