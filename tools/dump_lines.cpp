#include "tools/dump_lines.h"

#include <cstdio>

namespace {

// "[size]". Not "%zu": the device's C library (newlib without its C99
// formats) does not know the z modifier.
void sizeToken(char (&token)[32], size_t size)
{
    snprintf(token, sizeof token, "[%lu]", static_cast<unsigned long>(size));
}

} // namespace

std::string directoryLine(size_t chunkSize, int files, int pages)
{
    char token[32];
    sizeToken(token, chunkSize);
    char line[128];
    snprintf(line, sizeof line, "    DIRM %-12s Document directory (bundled, %d files %d pages)\n", token, files, pages);
    return line;
}

std::string pageLine(const InfoChunk& info)
{
    char token[32];
    sizeToken(token, info.chunkSize);
    char line[160];
    snprintf(line, sizeof line, "      INFO %-12s DjVu %dx%d, v%d, %d dpi, gamma=%3.1f\n", token, info.renderedWidth(),
             info.renderedHeight(), info.version, info.dpi, info.gamma);
    return line;
}
