// Any bytes as a reading-position file, or as a pending one told whole or
// not: never a crash or undefined behaviour, and a whole one reads back as
// its own text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/position_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (file == nullptr)
        return 0;
    ReadingPosition position = {1, 1, 0, 0};
    readPositionLines(file, &position);
    fclose(file);

    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadingPosition whole = {1, 1, 0, 0};
    if (readWholePosition(text, &whole) && positionText(whole) != text)
        abort();
    return 0;
}
