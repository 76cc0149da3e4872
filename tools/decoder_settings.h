#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// How the renderer reaches its resident decoder, from the environment. The
// README's table ("The environment tunes it") is these variables' account;
// the rows here say the same in the same words, and
// tests/tools/decoder_environment_test.cpp holds them, and what each does,
// to it:
//
//   DJVU320_DECODER=off        always decode in the renderer itself
//   DJVU320_DECODER_DIR=path   the socket folder instead of the default (on
//                              the GP2X only the start of the abstract names)
//   DJVU320_DECODER_IDLE=s     end after s seconds without a request (by
//                              default never: it ends once its readers have)
//   DJVU320_DECODER_AHEAD_MS=n idle time before decoding the next page ahead
//                              (default 300); 0: no work ahead at all,
//                              neither the next page nor the rows and
//                              regions of the next press
//   DJVU320_DECODER_WAIT_MS=n  how long a request to the decoder may take,
//                              its start included (default 20000); a decoder
//                              that has not answered by then is ended
//   DJVU320_DECODER_STALL_MS=n the decoder waits n ms before each answer
//                              (fault tests)
//   DJVU320_DECODER_TRACE=file the renderer appends `resident`, `failed
//                              before`, `failed in the decoder` or
//                              `in-process: <why>` per request (never through
//                              a link, only to a file of the user's own)
//   DJVU320_DECODER_MARKS=1    the decoder marks each request and its heap's
//                              peak for the ARM instruction counter
//
// The default socket folder is $XDG_RUNTIME_DIR/djvu320 when that folder is
// sound, else /tmp/djvu320-<uid> or, when another user made that first, a
// private folder of this user's beside it (privateFolderBeside); the
// device's decoders go by abstract names instead (DecoderLink::kAbstractNames).
struct DecoderSettings {
    bool enabled = true;
    std::string folder;
    // The folder lies where every user may make names (/tmp): one made there
    // by another user gives way to one of this user's beside it.
    bool folderInSharedPlace = false;
    int idleSeconds = 0; // 0: no limit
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

// Whether `name` (an entry of the folder that holds `folder`) has the form
// of a folder made beside `folder` by privateFolderBeside: the last part of
// `folder`, a dash and six characters. Pure.
bool namedBeside(const std::string& folder, const std::string& name);

// For a `folder` that is not fit (another user made it first): the private
// folder of this user beside it, the first by name when there are several,
// made with mkdtemp when there is none, so that every renderer of the user
// finds the same one. False with `why` set when none can be made.
bool privateFolderBeside(std::string& folder, std::string& why);
