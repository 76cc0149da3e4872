#pragma once

#include <string>

// A fresh, empty directory for one test, removed with everything in it when
// the test ends.
struct ScratchDirectory {
    std::string path;

    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    // Names of the entries, sorted.
    std::string listing() const;
};
