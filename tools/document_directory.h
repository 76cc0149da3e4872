#pragma once

#include <cstddef>
#include <vector>

// The head of a multi-file document's DIRM chunk: whether the components are
// bundled in this file, how many there are and, when bundled, where each one
// starts. This part of the chunk is stored uncompressed; the names and page
// flags that follow are left to the library.
struct DocumentDirectory {
    size_t chunkSize = 0;
    bool bundled = false;
    int fileCount = 0;
    std::vector<size_t> offsets; // bundled only: file offset of each component, in directory order
};

// Reads the directory of the FORM:DJVM document in `data`. False when `data`
// is no such document or the head does not fit.
bool readDocumentDirectory(const unsigned char* data, size_t size, DocumentDirectory& directory);
