/*
 * Reads the fixed head of the DIRM chunk, which must be the first chunk in the form: a flags byte,
 * a two-byte count and, when bundled, four-byte offsets. The result is built in a local, so a
 * failed read leaves the caller's directory unchanged.
 */
#include "tools/document_directory.h"

#include "tools/iff_chunk.h"

bool readDocumentDirectory(const unsigned char* data, size_t size, DocumentDirectory& directory)
{
    IffChunk form;
    char formType[4];
    if (!readIffForm(data, size, 0, form, formType) || memcmp(formType, "DJVM", 4) != 0)
        return false;
    IffChunk chunk;
    if (!readIffChunk(data, form.dataOffset + form.dataSize, form.dataOffset + 4, chunk) || !chunk.is("DIRM"))
        return false;
    if (chunk.dataSize < 3)
        return false;
    const unsigned char* bytes = data + chunk.dataOffset;
    DocumentDirectory read;
    read.chunkSize = chunk.dataSize;
    read.bundled = (bytes[0] & 0x80) != 0;
    read.fileCount = static_cast<int>(readBigEndian(bytes + 1, 2));
    if (read.bundled) {
        // For 75 files the chunk needs at least 3 + 75 * 4 = 303 bytes.
        if ((chunk.dataSize - 3) / 4 < static_cast<size_t>(read.fileCount))
            return false;
        for (int i = 0; i < read.fileCount; ++i) {
            size_t offset = readBigEndian(bytes + 3 + 4 * i, 4);
            if (offset >= size)
                return false;
            read.offsets.push_back(offset);
        }
    }
    directory = read;
    return true;
}
