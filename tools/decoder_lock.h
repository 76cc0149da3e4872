#pragma once

#include <string>

// One decoder per document where decoders listen on socket files: the lock
// on a file beside the socket says which. Holding it, any socket file left
// by a decoder that died is stale and may go. (An abstract name is its own
// lock: only one socket can be bound to it.)
struct DecoderLock {
    enum class Taken {
        kHeld,          // this process holds it, its pid written in the file
        kHeldByAnother, // another decoder of the document does
        kFailed,
    };

    // Takes the lock of the file at `path`, made when missing. The lock's
    // descriptor stays open, kept from children, for the process's life.
    Taken take(const std::string& path);

private:
    int descriptor_ = -1;
};
