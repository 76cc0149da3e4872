#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

#include "protocol/render_request.h"

// Windows up to this many bytes are answered by the decoder (the viewer's
// 320 x 240 window is 230,400); larger ones the renderer draws itself in bands.
constexpr size_t kMaxResidentWindowBytes = 1u << 20;

// The renderer and its resident decoder talk over a Unix stream socket, one
// connection per request: the renderer sends a Query, the decoder answers
// with an Answer and, for kRows, byteCount bytes of records. The renderer
// writes them out only once all have arrived, so a decoder that dies at any
// point leaves nothing half written: the renderer then decodes the window
// itself. Both ends include this header: the records, their sizes, the
// version, the names and the peer check are this one record's.
struct DecoderLink {
    static constexpr uint32_t kMagic = 0x444a3332;
    // Layout of the request and answer on the socket; a decoder of another
    // layout goes by another name (documentKey).
    static constexpr int kVersion = 1;

    // The request's fields in the host's byte order, 48 bytes with the
    // reader's start 8-aligned on every target.
    struct Query {
        uint32_t magic = kMagic;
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
    static constexpr size_t kQueryBytes = 48;

    enum Outcome : int32_t {
        kRows = 0,     // the records follow
        kFallback = 1, // the renderer must decode itself
    };

    struct Answer {
        uint32_t magic = kMagic;
        int32_t outcome = kFallback;
        uint64_t byteCount = 0;
    };
    static constexpr size_t kAnswerBytes = 16;

    // The one conversion each way between the request and its record. The
    // path goes by the socket's name, not in the record: fromWire leaves it
    // empty. `readerPid` and `readerStart` tell the decoder whom it serves
    // (ReaderProcess).
    static Query toWire(const RenderRequest& request, int32_t readerPid, uint64_t readerStart);
    static RenderRequest fromWire(const Query& query);

    // On the device a decoder's socket has a name in the abstract namespace
    // (Linux 2.4 has it): the firmware promises no writable /tmp, and the
    // name goes with the socket when the decoder ends, so binding it is the
    // lock. The desktop keeps a socket file and a lock file in its private
    // folder.
#if defined(DJVU320_ABSTRACT_DECODER_NAMES)
    static constexpr bool kAbstractNames = true;
#else
    static constexpr bool kAbstractNames = false;
#endif

    // The socket's and the lock's paths of the decoder for `key` in `folder`.
    static std::string socketPath(const std::string& folder, const std::string& key);
    static std::string lockPath(const std::string& folder, const std::string& key);
    // The address a decoder for `key` listens on: socketPath as a file, or
    // with `abstract` the same text as an abstract name (a zero byte first,
    // zeros after), so decoders named from different folders never meet.
    // False when it does not fit.
    static bool socketAddress(const std::string& folder, const std::string& key, bool abstract, sockaddr_un& address,
                              socklen_t& size);

    // Whether the process at the other end of the connected socket
    // `descriptor` runs as this process's user (SO_PEERCRED), with its
    // credentials in `peer`. Each end talks only to its own user.
    static bool peerIsThisUser(int descriptor, ucred& peer);

    // Milliseconds of a clock that only goes forward.
    static long long now();
    // Each bounded by `deadline` (of now(); negative: no bound), on blocking
    // or non-blocking descriptors; receiveAll also reads pipes. False on end
    // of stream, failure or the deadline.
    static bool receiveAll(int descriptor, void* bytes, size_t count, long long deadline);
    // The same, giving the bytes read before the end, the failure or the deadline.
    static size_t receiveUpTo(int descriptor, void* bytes, size_t count, long long deadline);
    static bool sendAll(int descriptor, const void* bytes, size_t count, long long deadline);
    // Sets FD_CLOEXEC, so a descriptor never reaches a program started later.
    static void keepFromChildren(int descriptor);
};

// The same bytes on every target: the tests of this machine also send
// queries to the device's decoder under the emulator.
static_assert(sizeof(DecoderLink::Query) == DecoderLink::kQueryBytes, "the query's layout changed");
static_assert(offsetof(DecoderLink::Query, readerPid) == 32 && offsetof(DecoderLink::Query, readerStart) == 40,
              "the query's fields moved");
static_assert(sizeof(DecoderLink::Answer) == DecoderLink::kAnswerBytes, "the answer's layout changed");
static_assert(offsetof(DecoderLink::Answer, byteCount) == 8, "the answer's fields moved");
