#include "document/position_file.h"

#include <cstdlib>

int32_t leadingInteger(const char* text)
{
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void readPositionLines(FILE* file, ReadingPosition* position)
{
    int32_t* fields[] = {&position->page, &position->subsample, &position->x, &position->y};
    char line[1024];
    int readCount = 0;
    while (fgets(line, sizeof line, file) != nullptr) {
        if (readCount < 4)
            *fields[readCount++] = leadingInteger(line);
    }
}
