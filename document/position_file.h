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

// The name of a file beside `savePath`: its name followed by `suffix`, or,
// where that would pass the 255 bytes a file name may have, its name cut
// short (never inside a UTF-8 character), a dash and eight hexadecimal
// digits of a hash of the whole name, then `suffix`.
std::string companionPath(const char* savePath, const char* suffix);

// Where the next position is written before it replaces `savePath`:
// companionPath with ".new".
std::string pendingPositionPath(const char* savePath);

// Whether `text` is a position exactly as a write leaves it whole: the four
// lines of positionText, no more, of values the page view writes (page and
// subsample 1 or more, subsample 12 at most, offsets 0 or more); the
// position then goes to `position`.
bool readWholePosition(const std::string& text, ReadingPosition* position);

// Reads the position at start over `position`, which holds the defaults.
// A pending file of the user's own that holds a whole position is the
// newest one (only a cut between its write and its rename leaves it, and
// every write first replaces any that is there) and is taken, unless the
// position file may not be written, which then keeps its position as it
// is. Otherwise the position file's lines are read as readPositionLines
// reads them. Neither is read through a link, nor when it is no regular
// file. Silent.
void readPositionFile(const char* savePath, ReadingPosition* position);

// Replaces the file at `savePath` with the position, never truncating it:
// the lines go whole into the pending file beside it, which is then renamed
// over it, and the rename is brought to storage, so at every instant the
// file holds the previous position or this one. A pending file left by a
// run that was killed is replaced; one that cannot be (another user's in a
// sticky folder) is passed by for a new file of an unguessable name. A file
// that may not be written keeps what it holds. Where no new file can be
// made (a folder this user may not write to, a full disk) but the file is
// the user's own and may be written, the lines go over it in one write,
// whatever is left after the fourth line being ignored when read; no link
// is followed. Fails silently.
void writePositionFile(const char* savePath, const ReadingPosition& position);
