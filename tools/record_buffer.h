#pragma once

#include <cstddef>
#include <memory>

// Room for a window's records that is not cleared when it is made: whoever
// fills it (the render, the receive from the decoder) writes every byte, so
// clearing it first would write the 230,400 bytes of a window twice.
struct RecordBuffer {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
    size_t capacity = 0;

    // Room for `count` bytes, which hold anything until they are written.
    void resize(size_t count);
    unsigned char* data() const { return bytes.get(); }
};
