#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// How the renderer reaches its resident decoder, from the environment:
//
//   DJVU320_DECODER=off        always decode in the renderer itself
//   DJVU320_DECODER_DIR=path   the private folder of the decoders' sockets
//                              (default: $XDG_RUNTIME_DIR/djvu320 when that
//                              folder is sound, else /tmp/djvu320-<uid>); on
//                              the device only the start of their abstract
//                              names (DecoderLink::kAbstractNames)
//   DJVU320_DECODER_IDLE=s     a decoder ends after s seconds without a request
//   DJVU320_DECODER_AHEAD_MS=n idle n ms after an answer, the decoder decodes
//                              the next page ahead (0: never)
//   DJVU320_DECODER_WAIT_MS=n  a request, a decoder's start included, takes
//                              at most n ms; a decoder late beyond it is ended
//   DJVU320_DECODER_STALL_MS=n the decoder waits n ms before each answer (for
//                              fault tests)
//   DJVU320_DECODER_TRACE=file the renderer appends "resident" or
//                              "in-process: <why>" for every request, never
//                              through a link, only to a file of its user
//   DJVU320_DECODER_MARKS=1    the decoder marks each request's start and
//                              end for the instruction counter
struct DecoderSettings {
    bool enabled = true;
    std::string folder;
    int idleSeconds = 300;
    int aheadMilliseconds = 300;
    int answerMilliseconds = 20000;
    int stallMilliseconds = 0;
    std::string tracePath;
    bool marks = false;

    static DecoderSettings fromEnvironment();
};

// Decoded pages a decoder keeps, beyond the one in use, within this many
// bytes of its heap.
constexpr size_t kDecodedPageBudget = 4u << 20;

// A folder fit for the sockets: a directory itself (not a link), owned by
// `owner`, readable and writable by nobody else. `status` comes from lstat.
bool folderIsPrivate(const struct stat& status, uid_t owner);

// Makes `folder` (mode 0700) when it is missing, then checks it with lstat.
// False with `why` set when it is not fit.
bool preparePrivateFolder(const std::string& folder, std::string& why);
