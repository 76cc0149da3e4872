/*
 * Makes DjVu files for the tests by running encoder programs on pictures it writes beside the
 * target, and by putting a page's chunks together itself where it needs a mix of its own. The page
 * makers return the path they were given, so their results can go straight into bundlePages, and a
 * bundle on into makeIndirect. The intermediate files stay beside the result. An encoder that
 * exits with a status other than 0 raises a runtime_error.
 */
#include "tests/support/djvu_maker.h"

#include <cstdint>
#include <stdexcept>
#include <sys/stat.h>

#include "tests/support/test_support.h"

namespace {

void runEncoder(const std::vector<std::string>& argv)
{
    ProcessResult result = runChild(argv, "/");
    if (result.exitStatus != 0)
        throw std::runtime_error(argv[0] + " failed: " + result.errors);
}

uint32_t bigEndian(const std::string& bytes, size_t at)
{
    // The step through unsigned char keeps a byte of 0x80 or more from spreading its sign over the
    // higher bits. Four bytes must exist from at on; 00 00 01 02 gives 258.
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

std::string bigEndianBytes(uint32_t value)
{
    std::string bytes(4, '\0');
    // Shifts by 24, 16, 8 and 0, the reverse of bigEndian: 258 becomes 00 00 01 02.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

// The length and the padding byte are not kept; whoever writes a chunk must add them again.
struct Chunk {
    std::string id;
    std::string data;
};

// The chunks of a single-page file as cjb2 and c44 write it: AT&T, FORM, DJVU.
std::vector<Chunk> pageChunks(const std::string& path)
{
    std::string file = readFile(path);
    // The 16 bytes are "AT&T", "FORM", a four-byte length and the form's type. A bundle has
    // another type and is refused.
    if (file.size() < 16 || file.compare(0, 8, "AT&TFORM") != 0 || file.compare(12, 4, "DJVU") != 0)
        throw std::runtime_error(path + " is not a single DjVu page");
    // The form's length counts from byte 12, so it includes the four bytes of "DJVU".
    size_t end = 12 + bigEndian(file, 8);
    std::vector<Chunk> chunks;
    for (size_t at = 16; at + 8 <= end && at + 8 <= file.size();) {
        uint32_t size = bigEndian(file, at + 4);
        chunks.push_back({file.substr(at, 4), file.substr(at + 8, size)});
        // Chunks start at even offsets, and the padding byte is not in the size: 5 bytes of data
        // take 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

} // namespace

std::string encodeBitonal(const std::string& path, const Bitmap& page, int dpi)
{
    writeFile(path + ".pbm", page.pbmBytes());
    runEncoder({CJB2_PROGRAM, "-dpi", std::to_string(dpi), path + ".pbm", path});
    return path;
}

std::string encodeColour(const std::string& path, const Picture& picture, int dpi)
{
    writeFile(path + ".ppm", picture.ppmBytes());
    runEncoder({C44_PROGRAM, "-dpi", std::to_string(dpi), path + ".ppm", path});
    return path;
}

std::string encodeColour(const std::string& path, const Picture& picture, int dpi, const std::string& slices)
{
    writeFile(path + ".ppm", picture.ppmBytes());
    runEncoder({C44_PROGRAM, "-dpi", std::to_string(dpi), "-slice", slices, path + ".ppm", path});
    return path;
}

// A mask 100 pixels wide gets a background of (100 + 2) / 3 = 34.
std::string encodeCompound(const std::string& path, const Bitmap& mask, int dpi)
{
    // DjVu backgrounds are reduced by a whole factor, with the size rounded up.
    return encodeCompound(path, mask, colourPicture((mask.width + 2) / 3, (mask.height + 2) / 3), dpi);
}

std::string encodeCompound(const std::string& path, const Bitmap& mask, const Picture& background, int dpi)
{
    encodeBitonal(path + ".mask", mask, dpi);
    // A third of the size needs a third of the resolution to cover the same area: 300 dpi becomes
    // 100.
    encodeColour(path + ".background", background, dpi / 3);

    std::string form = "DJVU";
    auto append = [&form](const Chunk& chunk) {
        // The length is that of the data alone, without the padding byte that may follow.
        form += chunk.id + bigEndianBytes(static_cast<uint32_t>(chunk.data.size())) + chunk.data;
        if (chunk.data.size() & 1)
            form += '\0';
    };
    // INFO comes from the mask because it holds the full page size and resolution; the
    // background's own INFO is dropped.
    for (const Chunk& chunk : pageChunks(path + ".mask"))
        if (chunk.id == "INFO" || chunk.id == "Sjbz")
            append(chunk);
    // All BG44 chunks are kept in file order, since each later one refines those before it.
    for (const Chunk& chunk : pageChunks(path + ".background"))
        if (chunk.id == "BG44")
            append(chunk);
    // The size covers "DJVU", the chunks and their padding, but not the 12 bytes written in front.
    writeFile(path, "AT&TFORM" + bigEndianBytes(static_cast<uint32_t>(form.size())) + form);
    return path;
}

std::string encodeJpegCompound(const std::string& path, const Bitmap& mask, int dpi, int quality)
{
    encodeBitonal(path + ".mask", mask, dpi);
    Picture background = colourPicture((mask.width + 2) / 3, (mask.height + 2) / 3);
    writeFile(path + ".background.ppm", background.ppmBytes());
    runEncoder({CJPEG_PROGRAM, "-quality", std::to_string(quality), "-outfile", path + ".background.jpg",
                path + ".background.ppm"});
    // djvumake adds the foreground colour (black) that a compound page needs.
    runEncoder({DJVUMAKE_PROGRAM, path, "Sjbz=" + path + ".mask", "BGjp=" + path + ".background.jpg"});
    return path;
}

std::string encodeBlank(const std::string& path, int width, int height, int dpi)
{
    // With INFO alone the page has a size and a resolution but no image data.
    runEncoder({DJVUMAKE_PROGRAM, path,
                "INFO=" + std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(dpi)});
    return path;
}

std::string bundlePages(const std::string& path, const std::vector<std::string>& pages)
{
    std::vector<std::string> argv = {DJVM_PROGRAM, "-c", path};
    // The order of pages becomes the page order of the document.
    argv.insert(argv.end(), pages.begin(), pages.end());
    runEncoder(argv);
    return path;
}

std::string makeIndirect(const std::string& bundled, const std::string& folder, const std::string& indexName)
{
    // The result is not looked at, so a folder that already exists is fine.
    mkdir(folder.c_str(), 0755);
    runEncoder({DJVMCVT_PROGRAM, "-i", bundled, folder, indexName});
    return folder + "/" + indexName;
}

void setRotation(const std::string& path, int page, int rotation)
{
    // -s saves the change into the file itself. djvused counts pages from 1 and rotation in
    // quarter turns.
    runEncoder({DJVUSED_PROGRAM, "-s", "-e",
                "select " + std::to_string(page) + "; set-rotation " + std::to_string(rotation), path});
}

std::string firstBackgroundChunkPage(const std::string& document, int page, const std::string& path, int slices)
{
    runEncoder({DJVUSED_PROGRAM, document, "-e", "select " + std::to_string(page) + "; save-page " + path});
    std::string inner = "DJVU";
    int backgrounds = 0;
    // A copy, not a reference, because the slice count may be changed below.
    for (Chunk chunk : pageChunks(path)) {
        // The count goes up only for BG44 chunks; the first is kept and the refinements after it
        // are dropped, leaving the coarsest background.
        if (chunk.id == "BG44" && ++backgrounds > 1)
            continue;
        // After the chunk's serial number, its slice count.
        if (chunk.id == "BG44" && slices > 0 && chunk.data.size() > 1)
            chunk.data[1] = static_cast<char>(slices);
        inner += chunk.id + bigEndianBytes(static_cast<uint32_t>(chunk.data.size())) + chunk.data;
        if (chunk.data.size() % 2 != 0)
            inner += '\0';
    }
    writeFile(path, "AT&TFORM" + bigEndianBytes(static_cast<uint32_t>(inner.size())) + inner);
    return path;
}

void scrambleChunk(const std::string& path, const char* chunkId, int occurrence)
{
    std::string file = readFile(path);
    size_t at = 0;
    // occurrence counts from 1: for 2, the first pass finds the first match and the second
    // searches on from 4 bytes later. The search is by text over the whole file, not chunk by
    // chunk.
    for (int seen = 0;; ++seen) {
        at = file.find(chunkId, seen == 0 ? 0 : at + 4);
        if (at == std::string::npos || at + 8 > file.size())
            throw std::runtime_error(std::string("no chunk ") + chunkId + " in " + path);
        if (seen + 1 == occurrence)
            break;
    }
    uint32_t size = bigEndian(file, at + 4);
    // Starts after the id and length, so the chunk can still be found and stepped over, and the
    // file keeps its size. The mask changes with the position: the first data byte, at i - at = 8,
    // is XORed with 0x5A + 24 = 0x72. A second call with the same arguments restores the data.
    for (size_t i = at + 8; i < at + 8 + size && i < file.size(); ++i)
        file[i] = static_cast<char>(file[i] ^ (0x5A + 3 * (i - at)));
    writeFile(path, file);
}
