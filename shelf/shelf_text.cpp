/*
 * Turns UTF-8 into the font's ASCII and fits it into columns. fontText goes first: it yields one
 * character per code point, so that fitText and wrapText can take a string's size as its width.
 * Given raw UTF-8, those two would miscount and could cut a character in half.
 */
#include "shelf/shelf_text.h"

#include <cstdint>

namespace {

// The plain letters of U+00C0 to U+00FF and of U+0100 to U+017F, one per
// code point; the two signs among them (U+00D7, U+00F7) as 'x' and '/'.
constexpr char kLatin1Letters[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
constexpr char kLatinExtendedLetters[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNn"
    "OoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof(kLatin1Letters) - 1 == 0x40, "one letter per code point");
static_assert(sizeof(kLatinExtendedLetters) - 1 == 0x80, "one letter per code point");

// Punctuation that book titles use beyond ASCII, as its nearest ASCII sign.
struct PlainSign {
    uint32_t codePoint;
    char sign;
};
// Each sign gives exactly one character, so an ellipsis becomes a single '.'.
constexpr PlainSign kPlainSigns[] = {
    {0x00A0, ' '}, {0x00AB, '"'},  {0x00BB, '"'}, {0x2010, '-'}, {0x2011, '-'}, {0x2012, '-'},
    {0x2013, '-'}, {0x2014, '-'},  {0x2018, '\''}, {0x2019, '\''}, {0x201C, '"'}, {0x201D, '"'},
    {0x201E, '"'}, {0x2026, '.'},
};

char letterFor(uint32_t codePoint)
{
    if (codePoint >= 0x20 && codePoint < 0x7F)
        return static_cast<char>(codePoint);
    if (codePoint >= 0xC0 && codePoint < 0x100)
        return kLatin1Letters[codePoint - 0xC0];
    // U+010C, the "Č" of "Čechov", is entry 12 of this table, 'C'.
    if (codePoint >= 0x100 && codePoint < 0x180)
        return kLatinExtendedLetters[codePoint - 0x100];
    for (const PlainSign& row : kPlainSigns) {
        if (row.codePoint == codePoint)
            return row.sign;
    }
    return '?';
}

} // namespace

std::string fontText(const std::string& utf8)
{
    std::string text;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                          : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // The bytes C4 8C give 0xC4 & 0x1F = 4, then 4 << 6 | 0x0C = 0x10C. A length of 0 marks a
        // byte that cannot start a character; its value here is not used.
        uint32_t codePoint = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool whole = length > 0 && i + length <= utf8.size();
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            whole = (next & 0xC0) == 0x80;
            codePoint = codePoint << 6 | (next & 0x3F);
        }
        // Only the one byte is given up, so a good character right after a broken one survives: C4
        // 41 gives "?A".
        if (!whole) {
            text += '?';
            ++i;
            continue;
        }
        text += letterFor(codePoint);
        i += length;
    }
    return text;
}

std::string fitText(const std::string& text, size_t columns)
{
    if (text.size() <= columns)
        return text;
    // Three columns or fewer would hold nothing but dots, and below three the subtraction further
    // down would wrap around.
    if (columns <= 3)
        return text.substr(0, columns);
    return text.substr(0, columns - 3) + "...";
}

std::vector<std::string> wrapText(const std::string& text, size_t columns)
{
    std::vector<std::string> lines;
    // With no columns a word would never get shorter and the loop below would not end.
    if (columns == 0)
        return lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = text.find(' ', i);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(i, end - i);
        i = end;
        while (!word.empty()) {
            // One column goes to the blank before the word; a line without space for the blank and
            // at least one letter has no room.
            const size_t room = line.empty() ? columns
                                : line.size() + 1 < columns ? columns - line.size() - 1 : 0;
            if (word.size() <= room) {
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            } else if (line.empty()) {
                // Reached only with an empty line, so a long word starts on a line of its own: at
                // 10 columns "ab abcdefghijkl" gives "ab", "abcdefghij" and "kl".
                lines.push_back(word.substr(0, columns));
                word.erase(0, columns);
            } else {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}
