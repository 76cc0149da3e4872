#pragma once

#include <cstdint>
#include <cstdio>

// The reading position as it stands in the ".save" file: four decimal lines,
// page, subsample, x and y.
struct ReadingPosition {
    int32_t page;
    int32_t subsample;
    int32_t x;
    int32_t y;
};

// Reads the four lines over `position`, which holds the defaults: a missing
// line keeps its default, text that does not begin with a number reads as 0,
// lines after the fourth are ignored. Lines are read in pieces of at most
// 1,023 bytes, each piece counting as a line.
void readPositionLines(FILE* file, ReadingPosition* position);

// The value at the start of a line, as atoi reads it, but saturated at the
// 32-bit limits instead of overflowing.
int32_t leadingInteger(const char* text);
