/*
 * Brings window dumps, PPM and BMP files to one 16-bit picture type, so that pictures from
 * different sources can be compared pixel by pixel. The window dump is decoded here byte by byte,
 * using the masks and byte order its header states; the other two go through the shared picture
 * loaders. Readers report failure by throwing with the path, while the writer returns false.
 */
#include "tests/e2e/picture_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tests/support/bmp_through_sdl.h"
#include "tests/support/test_support.h"

namespace {

// Being noreturn, it lets the readers use their values right after a failed check without an else
// branch.
[[noreturn]] void unreadable(const std::string& path, const std::string& why)
{
    throw std::runtime_error("cannot read " + path + ": " + why);
}

uint32_t bigEndian32(const std::string& data, size_t at)
{
    // The step through uint8_t keeps a byte of 0x80 or more from being sign-extended where char is
    // signed, which would set all the higher bits.
    return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3]));
}

// Starts at the last byte, the most significant one: the bytes 34 12 give 0x1234.
uint32_t littleEndian(const std::string& data, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(data[at + static_cast<size_t>(i)]);
    return value;
}

// Position of the mask's lowest set bit, 11 for 0xF800. The bound of 32 keeps the shift of 1u
// defined.
int maskShift(uint32_t mask)
{
    int shift = 0;
    while (shift < 32 && (mask & (1u << shift)) == 0)
        ++shift;
    return shift;
}

int maskBits(uint32_t mask)
{
    int bits = 0;
    for (uint32_t m = mask; m != 0; m >>= 1)
        bits += static_cast<int>(m & 1);
    return bits;
}

// One channel of an X pixel brought to `targetBits` bits.
uint32_t channel(uint32_t pixel, uint32_t mask, int targetBits)
{
    // Surplus low bits are dropped and missing ones filled with zeros: an 8-bit 255 brought to 5
    // bits is 255 >> 3 = 31.
    uint32_t value = (pixel & mask) >> maskShift(mask);
    int bits = maskBits(mask);
    return bits >= targetBits ? value >> (bits - targetBits) : value << (targetBits - bits);
}

} // namespace

ScreenPicture readXwd(const std::string& path)
{
    // The header: 25 big-endian 32-bit fields, then the window name, then
    // `ncolors` colour entries of 12 bytes, then the pixel rows.
    const std::string data = readFile(path);
    // 25 fields of 4 bytes are 100 bytes, so this has to pass before a field is read.
    if (data.size() < 100)
        unreadable(path, "too short for a window dump");
    auto field = [&](int index) { return bigEndian32(data, static_cast<size_t>(index) * 4); };
    const uint32_t headerSize = field(0), version = field(1), format = field(2);
    const uint32_t width = field(4), height = field(5), byteOrder = field(7);
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), visualClass = field(13);
    const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
    const uint32_t colours = field(19);
    const uint32_t kZPixmap = 2, kTrueColor = 4, kDirectColor = 5;
    if (version != 7 || format != kZPixmap)
        unreadable(path, "not a ZPixmap window dump");
    if (visualClass != kTrueColor && visualClass != kDirectColor)
        unreadable(path, "not a true-colour window");
    // This limits a pixel to 2, 3 or 4 bytes, which fit the 32-bit value assembled below.
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        unreadable(path, std::to_string(bitsPerPixel) + " bits per pixel");
    // The window name is counted in headerSize, so only the colour entries are added.
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    // Rows are bytesPerLine apart, which may be more than the pixels need because of padding; the
    // loop below steps by the same distance.
    if (data.size() < start + static_cast<size_t>(bytesPerLine) * height)
        unreadable(path, "pixel rows cut short");
    ScreenPicture picture(static_cast<int>(width), static_cast<int>(height));
    const int bytes = static_cast<int>(bitsPerPixel / 8);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            size_t at =
                start + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * bytes;
            uint32_t pixel = 0;
            // Byte order 0 means least significant byte first.
            if (byteOrder == 0) {
                pixel = littleEndian(data, at, bytes);
            } else {
                for (int i = 0; i < bytes; ++i)
                    pixel = pixel << 8 | static_cast<uint8_t>(data[at + static_cast<size_t>(i)]);
            }
            // With 8-bit masks, pixel 0xFF8000 has red 31, green 128 >> 2 = 32 and blue 0, packed
            // as 0xFC00.
            uint32_t value = channel(pixel, redMask, 5) << 11 | channel(pixel, greenMask, 6) << 5 |
                             channel(pixel, blueMask, 5);
            picture.set(static_cast<int>(x), static_cast<int>(y), static_cast<uint16_t>(value));
        }
    }
    return picture;
}

ScreenPicture readPpm(const std::string& path)
{
    std::string error;
    std::optional<Picture> picture = Picture::loadPnm(path, error);
    if (!picture)
        unreadable(path, error);
    return screenPictureOf(*picture);
}

ScreenPicture readBmp(const std::string& path)
{
    std::string error;
    std::optional<Picture> picture = loadBmpThroughSdl(path, error);
    if (!picture)
        unreadable(path, error);
    return screenPictureOf(*picture);
}

bool writePpm(const ScreenPicture& picture, const std::string& path)
{
    const std::string data = pictureOf(picture).ppmBytes();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = fwrite(data.data(), 1, data.size(), file) == data.size();
    // fclose comes first in the condition so that the file is closed after a short write too. Its
    // result counts because buffered bytes may reach the disk only then.
    return fclose(file) == 0 && written;
}
