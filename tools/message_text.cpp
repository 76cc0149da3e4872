/*
 * Trims a library message to its first line with text, or to an empty string for null.
 */
#include "tools/message_text.h"

#include <cstring>

std::string libraryReason(const char* message)
{
    if (message == nullptr)
        return "";
    const char* start = message;
    const char* name = strstr(message, "Message name:");
    if (name != nullptr)
        start = name + strlen("Message name:");
    // Message names may come with separator bytes below the blank.
    while ((*start > 0 && *start <= ' ') || *start == '*')
        ++start;
    // The skip above passes newlines too, so leading blank lines do not end the text here.
    size_t length = strcspn(start, "\n");
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\t'))
        --length;
    return singleLine(std::string(start, length));
}
