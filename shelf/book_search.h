#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the library screen finds its documents: files named like a DjVu
// document in the folders it is given and below them, to a bounded depth,
// and the paths of a list of books read before. Plain POSIX, no SDL.

// Levels of folders searched below each folder given: its own documents,
// those of its folders and those of theirs ("documents/novels/russian/").
// Deeper ones are not looked at, so a whole SD card is a few hundred
// directory reads at most.
constexpr int32_t kSearchDepth = 2;
// At most this many documents are listed; the rest of a huge collection is
// left out rather than let the list outgrow the device's memory.
constexpr size_t kMaxDocuments = 2000;

// Whether a file name is a document's: ending in ".djvu" or ".djv", in any
// case (FAT cards show names in capitals), not hidden (".name") and without
// a line break (the chosen path is printed as one line).
bool isDocumentName(const std::string& name);

// `path` made absolute against `workingFolder` and written plainly: no ".",
// "..", empty or trailing parts. Links are kept as they are named.
std::string absolutePath(const std::string& path, const std::string& workingFolder);

// Appends to `found` the readable regular files with a document's name in
// `folder` and, `depth` levels down, in its folders, each folder's entries
// in name order. Hidden entries and links to folders are passed over (a link
// could lead back up); a folder that cannot be read is passed over too.
// Stops at kMaxDocuments.
void findDocuments(const std::string& folder, int32_t depth, std::vector<std::string>* found);

// The absolute paths listed one per line in the file at `path`, of books
// that can still be read; relative, missing and unreadable entries are
// skipped, and so is a file that cannot be read.
std::vector<std::string> readRecentList(const std::string& path);

// Every document of `folders` (searched kSearchDepth deep) and of the recent
// list, each once, as absolute paths against `workingFolder`.
std::vector<std::string> collectDocuments(const std::vector<std::string>& folders,
                                          const std::string& recentList,
                                          const std::string& workingFolder);
