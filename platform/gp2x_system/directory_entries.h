#pragma once
#include <cstddef>
#include <cstdint>

// One entry of what getdents64() fills a buffer with: Linux's struct
// linux_dirent64 (inode, offset, record length, type, name ending in a null).
struct DirectoryEntry {
    uint64_t inode = 0;
    unsigned char type = 0;
    const char* name = nullptr;
    size_t nameLength = 0;

    // The entry at *offset in the length bytes of buffer, moving *offset to
    // the next one; false at the end or on a record that does not fit.
    static bool next(const unsigned char* buffer, size_t length, size_t* offset, DirectoryEntry* entry);
};
