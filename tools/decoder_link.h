#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The renderer and its resident decoder talk over a Unix stream socket, one
// connection per request: the renderer sends a DecoderQuery, the decoder
// answers with a DecoderAnswer and, for kAnswerRows, byteCount bytes of
// records. The renderer writes them out only once all have arrived, so a
// decoder that dies at any point leaves nothing half written: the renderer
// then decodes the window itself.
constexpr uint32_t kDecoderMagic = 0x444a3332;

struct DecoderQuery {
    uint32_t magic = kDecoderMagic;
    int32_t page = 0;
    int32_t subsample = 0;
    int32_t hasWindow = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t readerPid = 0;
    uint32_t unused = 0;
    uint64_t readerStart = 0;
};

enum DecoderOutcome : int32_t {
    kAnswerRows = 0,     // the records follow
    kAnswerFallback = 1, // the renderer must decode itself (and say why)
};

struct DecoderAnswer {
    uint32_t magic = kDecoderMagic;
    int32_t outcome = kAnswerFallback;
    uint64_t byteCount = 0;
};

// The socket's and the lock's paths of the decoder for `key` in `folder`.
std::string decoderSocketPath(const std::string& folder, const std::string& key);
std::string decoderLockPath(const std::string& folder, const std::string& key);

// Descriptor helpers on blocking descriptors, each bounded by `deadline`
// (milliseconds of CLOCK_MONOTONIC; negative: no bound). False on end of
// stream, failure or the deadline.
long long monotonicMilliseconds();
bool receiveAll(int descriptor, void* bytes, size_t count, long long deadline);
bool sendAll(int descriptor, const void* bytes, size_t count);
// Sets FD_CLOEXEC, so a descriptor never reaches a program started later.
void keepFromChildren(int descriptor);
