/*
 * Decodes picture files into plain RGB pixels, row after row, so that checks can compare colours
 * whatever the file format was. BMP files are parsed by SDL and converted pixel by pixel through
 * the surface's format. PNM files are read whole into memory and parsed here: header numbers
 * first, then a check of the exact length, then the pixels. Both loaders return nothing and fill
 * the error text on failure, and leave that text alone on success.
 */
#include "picture.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

std::optional<Picture> Picture::loadBmp(const std::string& path, std::string& error)
{
    SDL_Surface* surface = SDL_LoadBMP(path.c_str());
    if (!surface) {
        error = SDL_GetError();
        return std::nullopt;
    }
    Picture picture;
    picture.width = surface->w;
    picture.height = surface->h;
    picture.pixels.reserve(static_cast<std::size_t>(surface->w) * surface->h);
    SDL_LockSurface(surface);
    const int bytesPerPixel = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y) {
        // The pitch is the distance between rows in bytes and may exceed the pixels' own size,
        // because rows are padded; stepping by width would skew the picture.
        const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            const Uint8* p = row + x * bytesPerPixel;
            Uint32 value = 0;
            // Fetches the raw pixel value in the machine's byte order. Three-byte pixels have no
            // integer type of that size, so they are put together by hand.
            switch (bytesPerPixel) {
            case 1: value = p[0]; break;
            case 2: value = *reinterpret_cast<const Uint16*>(p); break;
            case 3:
                value = SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16
                                                        : p[0] << 16 | p[1] << 8 | p[2];
                break;
            default: value = *reinterpret_cast<const Uint32*>(p); break;
            }
            Rgb rgb{};
            SDL_GetRGB(value, surface->format, &rgb.red, &rgb.green, &rgb.blue);
            picture.pixels.push_back(rgb);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return picture;
}

namespace {

// Next header number of a PNM file, past white space and comments.
bool readHeaderNumber(const std::string& bytes, std::size_t& at, int& number)
{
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
    // The cap stops reading once the number reaches 100000, so it can grow to 999999 at most and
    // the int cannot overflow.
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
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '4' && bytes[1] != '6')) {
        error = "not a binary PBM or PPM";
        return std::nullopt;
    }
    const bool bitonal = bytes[1] == '4';
    std::size_t at = 2;
    Picture picture;
    int maximum = 1;
    // The order of these calls is the order of the header, since each one moves the position on. A
    // bitonal file has no maximum field, so it is read for colour files alone.
    if (!readHeaderNumber(bytes, at, picture.width) || !readHeaderNumber(bytes, at, picture.height) ||
        (!bitonal && !readHeaderNumber(bytes, at, maximum)) || picture.width <= 0 || picture.height <= 0 ||
        (!bitonal && maximum != 255)) {
        error = "bad PNM header";
        return std::nullopt;
    }
    ++at; // the one white space character before the pixels
    // Bitonal rows are rounded up to whole bytes: 401 pixels take 51 bytes, while a colour row of
    // 300 takes 900.
    const std::size_t rowBytes =
        bitonal ? (picture.width + 7) / 8 : 3 * static_cast<std::size_t>(picture.width);
    // The position may now lie one past the end, and the minimum keeps the unsigned subtraction
    // from wrapping. Demanding the exact length keeps the unchecked indexing below within the
    // data.
    if (bytes.size() - std::min(at, bytes.size()) != rowBytes * picture.height) {
        error = "PNM pixel data of the wrong length";
        return std::nullopt;
    }
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t row = at + y * rowBytes;
        for (int x = 0; x < picture.width; ++x) {
            if (bitonal) {
                // The leftmost pixel is the highest bit and a set bit is black: x = 10 reads byte
                // 1 of the row with mask 0x20.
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
