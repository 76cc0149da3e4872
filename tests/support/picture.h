#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/rgb.h"

// A colour picture of 8-bit channels, top row first: drawn by a test to be
// encoded, or read back from a file for the checks.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Picture() = default;
    Picture(int width, int height); // all black

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void set(int x, int y, Rgb value) { pixels[static_cast<std::size_t>(y) * width + x] = value; }

    // Binary PBM or PPM with 8-bit channels, as make_pictures and ddjvu write them.
    static std::optional<Picture> loadPnm(const std::string& path, std::string& error);
    // The same from the file's bytes, such as a program's output.
    static std::optional<Picture> fromPnm(const std::string& bytes, std::string& error);
    // As binary PPM, for DjVuLibre's encoders.
    std::string ppmBytes() const;
};

// Smooth colour ramps with a few hard edges.
Picture colourPicture(int width, int height);
