#pragma once

#include <string>

// A path as one single-quoted shell word that the shell passes on literally,
// whatever bytes it holds: each ' inside becomes '\''.
std::string quoteForShell(const char* text);
