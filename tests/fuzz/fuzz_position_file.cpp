// Any bytes as a reading-position file: never a crash or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdio>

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
    return 0;
}
