#pragma once

#include <optional>
#include <string>

#include "tests/support/picture.h"

// Reads a BMP through SDL_LoadBMP, as the viewer reads its pictures; `error`
// gets SDL's text.
std::optional<Picture> loadBmpThroughSdl(const std::string& path, std::string& error);
