/*
 * Converts between PNM file bytes and pictures in memory, and draws a predictable colour pattern.
 * Both ways of reading end in one strict parser, which accepts a file only when its header is
 * complete and its pixel data has exactly the expected length. Failures come back as an empty
 * optional with the reason in `error`, which is left alone on success.
 */
#include "tests/support/picture.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

Picture::Picture(int width, int height)
    : width(width), height(height), pixels(static_cast<std::size_t>(width) * height, Rgb{0, 0, 0})
{
}

namespace {

// Next header number of a PNM file, past white space and comments.
bool readHeaderNumber(const std::string& bytes, std::size_t& at, int& number)
{
    // The inner loop stops at a comment's newline, which the next turn skips as white space.
    while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
        if (bytes[at] == '#')
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
        else
            ++at;
    }
    if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at])))
        return false;
    number = 0;
    // Stopping once the number reaches 100000 bounds it at 999999, so a long run of digits cannot
    // overflow the int.
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && number < 100000)
        number = number * 10 + (bytes[at++] - '0');
    return true;
}

} // namespace

std::optional<Picture> Picture::loadPnm(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    return fromPnm(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), error);
}

std::optional<Picture> Picture::fromPnm(const std::string& bytes, std::string& error)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '4' && bytes[1] != '6')) {
        error = "not a binary PBM or PPM";
        return std::nullopt;
    }
    const bool bitonal = bytes[1] == '4';
    std::size_t at = 2;
    Picture picture;
    int maximum = 1;
    // The reads must stay in this order, as each moves `at` on. A PBM header has no maximum, so
    // for 'P4' that read and its check are skipped.
    if (!readHeaderNumber(bytes, at, picture.width) || !readHeaderNumber(bytes, at, picture.height) ||
        (!bitonal && !readHeaderNumber(bytes, at, maximum)) || picture.width <= 0 || picture.height <= 0 ||
        (!bitonal && maximum != 255)) {
        error = "bad PNM header";
        return std::nullopt;
    }
    ++at; // the one white space character before the pixels
    // PBM rows are padded to whole bytes: a 10 by 3 bitmap has 2 bytes a row and 6 in all. The min
    // keeps the unsigned subtraction from wrapping when the header ends the file and `at` has
    // moved past it.
    const std::size_t rowBytes =
        bitonal ? (picture.width + 7) / 8 : 3 * static_cast<std::size_t>(picture.width);
    if (bytes.size() - std::min(at, bytes.size()) != rowBytes * picture.height) {
        error = "PNM pixel data of the wrong length";
        return std::nullopt;
    }
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t row = at + y * rowBytes;
        for (int x = 0; x < picture.width; ++x) {
            if (bitonal) {
                // The highest bit is the leftmost pixel and a set bit is black: x = 10 looks at
                // byte 1 of the row with mask 0x20.
                const bool black = static_cast<unsigned char>(bytes[row + x / 8]) & (0x80 >> (x % 8));
                const std::uint8_t level = black ? 0 : 255;
                picture.pixels.push_back({level, level, level});
            } else {
                const std::size_t p = row + 3 * static_cast<std::size_t>(x);
                picture.pixels.push_back({static_cast<std::uint8_t>(bytes[p]),
                                          static_cast<std::uint8_t>(bytes[p + 1]),
                                          static_cast<std::uint8_t>(bytes[p + 2])});
            }
        }
    }
    return picture;
}

// Rows follow each other without padding, and the maximum of 255 is the one fromPnm accepts, so a
// nonempty picture can be read back unchanged.
std::string Picture::ppmBytes() const
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.reserve(bytes.size() + 3 * pixels.size());
    for (const Rgb& pixel : pixels) {
        bytes += static_cast<char>(pixel.red);
        bytes += static_cast<char>(pixel.green);
        bytes += static_cast<char>(pixel.blue);
    }
    return bytes;
}

Picture colourPicture(int width, int height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blocks of 16 by 12 pixels whose column and row numbers add up to a multiple of 5 get
            // a flat green of 20, which makes the hard edges. At (40, 36) that is 2 + 3 = 5, a
            // stripe. Red and green otherwise ramp from 0 to just under 255.
            bool stripe = (x / 16 + y / 12) % 5 == 0;
            picture.pixels.push_back({static_cast<std::uint8_t>(x * 255 / width),
                                      static_cast<std::uint8_t>(stripe ? 20 : y * 255 / height),
                                      static_cast<std::uint8_t>((x ^ y) & 0xFF)});
        }
    }
    return picture;
}
