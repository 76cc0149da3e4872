/*
 * Replaces control bytes one for one, so the length stays and UTF-8 bytes from 0x80 up pass
 * unchanged.
 */
#include "protocol/single_line.h"

std::string singleLine(const std::string& text)
{
    std::string line = text;
    for (char& c : line) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return line;
}
