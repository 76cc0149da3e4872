#pragma once

#include <cstddef>
#include <string>

// A whole file mapped read-only, so that the structure tool reads page
// headers without copying anything.
struct MappedFile {
    const unsigned char* data = nullptr;
    size_t size = 0;

    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Maps the regular file at `path`. On failure returns false and sets
    // `reason` to a short text such as "No such file or directory".
    bool open(const std::string& path, std::string& reason);
};
