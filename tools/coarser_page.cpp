#include "tools/coarser_page.h"

#include "tools/iff_chunk.h"

namespace {

void appendBigEndian(std::string& bytes, unsigned long value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

} // namespace

bool pageWithFirstBackgroundChunks(const unsigned char* data, size_t size, int keep, std::string& file,
                                   int& backgroundChunks)
{
    backgroundChunks = 0;
    IffChunk form;
    char formType[4];
    if (!readIffForm(data, size, 0, form, formType) || std::string(formType, 4) != "DJVU")
        return false;
    std::string inner = "DJVU";
    size_t end = form.dataOffset + form.dataSize;
    for (size_t at = form.dataOffset + 4; at + 8 <= end;) {
        IffChunk chunk;
        if (!readIffChunk(data, end, at, chunk))
            break;
        if (chunk.is("INCL"))
            return false;
        bool background = chunk.is("BG44");
        if (background)
            ++backgroundChunks;
        if (!background || backgroundChunks <= keep) {
            inner.append(reinterpret_cast<const char*>(data + at), chunk.dataOffset + chunk.dataSize - at);
            if (chunk.dataSize & 1)
                inner += '\0';
        }
        at = chunk.end();
    }
    if (backgroundChunks <= keep)
        return false;
    file = "AT&TFORM";
    appendBigEndian(file, inner.size());
    file += inner;
    return true;
}
