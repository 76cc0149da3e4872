/*
 * Encodes a raster as a BMP, PPM or PBM file. Each writer builds the complete file in a byte
 * vector, header first, and hands it to writeWhole, so the disk is touched only once encoding is
 * done. The formats differ in row order, channel order and padding, which each writer handles in
 * its own pixel loop.
 */
#include "image_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Emits the low byte first by shifting, whatever the host's byte order: 54 in 4 bytes becomes 54,
// 0, 0, 0. The size may be at most 4, since shifting a 32-bit value by 32 is undefined.
void putLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Writes the bytes and closes the file; fclose reports errors of buffered writes.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // A successful fclose may still change errno, so the value left by fwrite is kept and put back
    // for the caller.
    const int savedErrno = errno;
    // release gives up ownership first; otherwise the File destructor would close the same stream
    // twice.
    if (std::fclose(file.release()) != 0)
        return false;
    errno = savedErrno;
    return written;
}

std::vector<std::uint8_t> pnmHeader(const char* magic, const Raster& raster, bool withMaximum)
{
    std::string header = std::string(magic) + "\n" + std::to_string(raster.width) + " " +
                         std::to_string(raster.height) + "\n" + (withMaximum ? "255\n" : "");
    return std::vector<std::uint8_t>(header.begin(), header.end());
}

} // namespace

bool writeBmp(const Raster& raster, const std::string& path)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16, a
    // width of 4 stays at 12.
    const std::uint32_t rowBytes = (3u * raster.width + 3u) & ~3u;
    const std::uint32_t imageBytes = rowBytes * raster.height;
    const std::uint32_t headerBytes = 14 + 40;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(headerBytes + imageBytes);
    bytes.push_back('B');
    bytes.push_back('M');
    putLittleEndian(bytes, headerBytes + imageBytes, 4);
    putLittleEndian(bytes, 0, 4);           // reserved
    putLittleEndian(bytes, headerBytes, 4); // offset of the pixels
    putLittleEndian(bytes, 40, 4);          // BITMAPINFOHEADER
    putLittleEndian(bytes, raster.width, 4);
    putLittleEndian(bytes, raster.height, 4); // positive: bottom row first
    putLittleEndian(bytes, 1, 2);             // planes
    putLittleEndian(bytes, 24, 2);
    putLittleEndian(bytes, 0, 4); // BI_RGB
    putLittleEndian(bytes, imageBytes, 4);
    putLittleEndian(bytes, 2835, 4); // 72 dpi
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, 0, 4); // no palette
    putLittleEndian(bytes, 0, 4);

    for (int y = raster.height - 1; y >= 0; --y) {
        for (int x = 0; x < raster.width; ++x) {
            const Colour colour = raster.pixel(x, y);
            bytes.push_back(colour.blue);
            bytes.push_back(colour.green);
            bytes.push_back(colour.red);
        }
        for (std::uint32_t pad = 3u * raster.width; pad < rowBytes; ++pad)
            bytes.push_back(0);
    }
    return writeWhole(path, bytes);
}

bool writePpm(const Raster& raster, const std::string& path)
{
    std::vector<std::uint8_t> bytes = pnmHeader("P6", raster, true);
    // PPM wants the top row first and no padding, so this relies on pixels being stored row by row
    // from the top.
    for (const Colour& colour : raster.pixels) {
        bytes.push_back(colour.red);
        bytes.push_back(colour.green);
        bytes.push_back(colour.blue);
    }
    return writeWhole(path, bytes);
}

bool writePbm(const Raster& raster, const std::string& path)
{
    std::vector<std::uint8_t> bytes = pnmHeader("P4", raster, false);
    for (int y = 0; y < raster.height; ++y) {
        std::uint8_t packed = 0;
        for (int x = 0; x < raster.width; ++x) {
            const Colour colour = raster.pixel(x, y);
            // The weights add up to 1000, so white stays 255. Pure red gives 76 and turns black,
            // pure green gives 149 and stays white.
            const int luminance = (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
            if (luminance < 128)
                packed |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            // Flushes at the row's end too, as each PBM row starts on a new byte: a width of 10
            // gives two bytes, the second with its low six bits zero.
            if (x % 8 == 7 || x == raster.width - 1) {
                bytes.push_back(packed);
                packed = 0;
            }
        }
    }
    return writeWhole(path, bytes);
}
