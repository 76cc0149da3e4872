#pragma once

#include <string>

// `text` with every control character (a newline in a path, say) shown as
// '?', so that a complaint on standard error stays one line whatever it
// quotes: the renderer's complaints about its command line, and every other
// line of the tools.
std::string singleLine(const std::string& text);
