#pragma once

#include <string>

#include "protocol/single_line.h"

// Text for the tools' one line on standard error (made one line by
// singleLine).

// A short reason from a message of the library. The tools load no message
// catalog (see library_session.h), so the library reports its message names
// ("ByteStream.EOF") wrapped in a few lines of its own; this keeps the name,
// or else the first line of whatever the message says.
std::string libraryReason(const char* message);
