#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Text as the screen's small font (assets/bitmap_font.h) can draw it, in
// lines of a fixed number of columns: the font has printable ASCII, one
// column per character.

// A name in UTF-8 as the font draws it: one character per letter, a Latin
// letter with a mark as its plain letter ("Čechov" gives "Cechov"), dashes
// and quotation marks as ASCII's, any other character and any byte that is
// not UTF-8 as '?'.
std::string fontText(const std::string& utf8);

// `text` cut to `columns`, ending in "..." when it had to be cut.
std::string fitText(const std::string& text, size_t columns);

// `text` broken into lines of at most `columns`, between words; a word
// longer than a line (a long path) is broken where the line ends. Runs of
// blanks count as one.
std::vector<std::string> wrapText(const std::string& text, size_t columns);
