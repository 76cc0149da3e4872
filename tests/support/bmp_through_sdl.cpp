/*
 * Turns a BMP file into RGB rows by letting SDL parse it and convert each raw pixel. Palette and
 * true-colour files therefore end up in the same form. On failure nothing is returned and SDL's
 * message is passed on.
 */
#include "tests/support/bmp_through_sdl.h"

#include <SDL.h>

std::optional<Picture> loadBmpThroughSdl(const std::string& path, std::string& error)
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
        // Rows are found by pitch, since padding can make them longer than their pixels.
        const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            const Uint8* p = row + x * bytesPerPixel;
            Uint32 value = 0;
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
            // The surface's format decides what the raw value means: a palette index for palette
            // surfaces, packed channels for the others.
            SDL_GetRGB(value, surface->format, &rgb.red, &rgb.green, &rgb.blue);
            picture.pixels.push_back(rgb);
        }
    }
    SDL_UnlockSurface(surface);
    // The surface belongs to this function once loaded, and the pixels have been copied out by
    // now.
    SDL_FreeSurface(surface);
    return picture;
}
