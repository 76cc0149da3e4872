/*
 * Wraps a text in single quotes for the shell; "it's" becomes 'it'\''s', three quoted or escaped
 * pieces joined into one word.
 */
#include "protocol/shell_word.h"

std::string quoteForShell(const char* text)
{
    std::string word = "'";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\'')
            word += "'\\''";
        else
            word += *c;
    }
    word += '\'';
    return word;
}
