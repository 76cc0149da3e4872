#pragma once

#include <string>

// Text for the tools' one line on standard error.

// `text` with every control character (a newline in a path, say) shown as
// '?', so that a complaint stays one line whatever it quotes.
std::string singleLine(const std::string& text);

// A short reason from a message of the library. The tools load no message
// catalog (see library_session.h), so the library reports its message names
// ("ByteStream.EOF") wrapped in a few lines of its own; this keeps the name,
// or else the first line of whatever the message says.
std::string libraryReason(const char* message);
