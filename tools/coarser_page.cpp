/*
 * Rebuilds a DJVU page in memory with fewer background chunks or fewer slices in its first one,
 * for a coarser picture. One walk over the chunks counts each BG44 and copies what stays, then the
 * FORM header is written around the copy. On false the output string is left as it was.
 */
#include "tools/coarser_page.h"

#include "tools/iff_chunk.h"

namespace {

void appendBigEndian(std::string& bytes, unsigned long value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// An IW44 chunk's data starts with its serial number, then the number of
// slices it holds.
constexpr size_t kSlicesByte = 1;

} // namespace

bool pageWithFirstBackgroundChunks(const unsigned char* data, size_t size, CoarserCut& cut, std::string& file)
{
    cut.chunks = 0;
    cut.firstSlices = 0;
    IffChunk form;
    char formType[4];
    if (!readIffForm(data, size, 0, form, formType) || std::string(formType, 4) != "DJVU")
        return false;
    std::string inner = "DJVU";
    size_t firstSlicesAt = std::string::npos;
    size_t end = form.dataOffset + form.dataSize;
    for (size_t at = form.dataOffset + 4; at + 8 <= end;) {
        IffChunk chunk;
        if (!readIffChunk(data, end, at, chunk))
            break;
        // An INCL chunk names another component, which a page standing alone could not reach.
        if (chunk.is("INCL"))
            return false;
        bool background = chunk.is("BG44");
        if (background)
            ++cut.chunks;
        if (!background || cut.chunks <= cut.keep) {
            // The first chunk is the one of serial number 0.
            if (background && cut.chunks == 1 && chunk.dataSize > kSlicesByte && data[chunk.dataOffset] == 0) {
                // An offset in the copy, not the input: with 4 bytes copied and an 8-byte chunk
                // header, 4 + 8 + 1 = 13.
                firstSlicesAt = inner.size() + (chunk.dataOffset - at) + kSlicesByte;
                cut.firstSlices = data[chunk.dataOffset + kSlicesByte];
            }
            inner.append(reinterpret_cast<const char*>(data + at), chunk.dataOffset + chunk.dataSize - at);
            // IFF chunks start at even offsets; the pad is not counted in the chunk's size.
            if (chunk.dataSize & 1)
                inner += '\0';
        }
        at = chunk.end();
    }
    bool cutSlices = firstSlicesAt != std::string::npos && cut.cutsSlices();
    // Refused when nothing would change: keeping 2 of 2 chunks, say.
    if (cut.slices > 0 ? !cutSlices : cut.chunks <= cut.keep)
        return false;
    if (cutSlices)
        inner[firstSlicesAt] = static_cast<char>(cut.slices);
    file = "AT&TFORM";
    appendBigEndian(file, inner.size());
    file += inner;
    return true;
}
