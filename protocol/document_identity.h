#pragma once

#include <string>
#include <sys/stat.h>

// The name a document's decoder goes by: a 64-bit hash of its path as the
// reader names it, its device, inode, size, modification and change times,
// after the link's version. So a document replaced or rewritten in place gets
// a decoder of its own (a rewrite that keeps the size and puts the old
// modification time back still moves the change time), and two files of one
// folder never share one even where the C library cuts inode numbers short
// (newlib's are 16 bits). The renderer names the decoder by it; the decoder
// ends once the file at its path is no longer the same document.
std::string documentKey(const struct stat& status, const std::string& path);
// The same document by every part of that name but the path.
bool sameDocument(const struct stat& a, const struct stat& b);
