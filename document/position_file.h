#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

// The four lines as they are written: "%d\n" each, page, subsample, x, y.
std::string positionText(const ReadingPosition& position);

// Where the next position is written before it replaces `savePath`.
std::string pendingPositionPath(const char* savePath);

// Replaces the file at `savePath` with the position, never truncating it:
// the lines go whole into the pending file beside it, which is then renamed
// over it, so at every instant the file holds the previous position or this
// one. A pending file left by a run that was killed is replaced. A file that
// may not be written keeps what it holds. Where no new file can be made (a
// folder this user may not write to, a full disk) but the file may be
// written, the lines go over it in one write, whatever is left after the
// fourth line being ignored when read. Fails silently.
void writePositionFile(const char* savePath, const ReadingPosition& position);
