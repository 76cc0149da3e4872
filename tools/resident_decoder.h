#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "protocol/decoder_link.h"
#include "protocol/render_request.h"
#include "tools/ahead_worker.h"
#include "tools/arrival_handoff.h"
#include "tools/decoder_lock.h"
#include "tools/decoder_settings.h"
#include "tools/kept_rows.h"
#include "tools/library_session.h"
#include "tools/page_cache.h"
#include "tools/reader_process.h"
#include "tools/record_buffer.h"
#include "tools/window_rows.h"
#include "tools/work_ahead.h"

// The resident decoder of one document: it opens the document once, keeps
// the decoded pages of recent requests in its PageCache and answers window
// requests on its socket, one at a time (reading the requests of every
// connection at once), from what it kept of earlier
// renders where it can (KeptRows). After a pause it works ahead (WorkAhead);
// a request meanwhile is served at once (with the device's cooperative
// threads the decode gives way to it and then resumes: ArrivalHandoff;
// one decoder per document: DecoderLock). It ends after settings.idleSeconds
// without a request, or within about half a second once every reader it
// served has ended or the document has been replaced.
//
// It runs in the grandchild of a renderer, started before the renderer
// starts the library (so no library thread is copied by fork), detached
// from the renderer's session and descriptors.
struct ResidentDecoder {
    // What a renderer hands the decoder it starts.
    struct Setup {
        std::string documentPath; // as the renderer was given it
        struct stat identity;     // of the document when the renderer looked
        std::string key;          // documentKey(identity)
        ReaderProcess reader;     // the reader that asked first
        DecoderSettings settings;
        const char* toolPath = nullptr;
    };

    enum class Started {
        kListening, // this decoder listens
        kGaveWay,   // another decoder of the document holds its lock
        kFailed,    // it could not start, or did not say so by the deadline
    };

    // Starts the decoder for `setup` as a detached process: two forks and
    // setsid; waits, at most until `deadline` (of DecoderLink::now()), for
    // it to say how it went through its ready pipe. The caller has not
    // started the library.
    static Started start(const Setup& setup, long long deadline);

private:
    Setup setup_;
    std::string socketPath_;
    std::string lockPath_;
    sockaddr_un address_;
    socklen_t addressSize_ = 0;
    int listener_ = -1;
    DecoderLock lock_;
    ino_t socketInode_ = 0;
    std::unique_ptr<LibrarySession> session_;
    std::unique_ptr<WindowRows> rows_;
    // Made once the document is open and still the one named.
    std::unique_ptr<PageCache> cache_;
    std::vector<ReaderProcess> readers_;
    RecordBuffer records_;
    KeptRows kept_;
    WorkAhead ahead_;
    AheadWorker worker_;
    ArrivalHandoff arrivals_;
    long long lastRequest_ = 0;
    long long lastReaderCheck_ = 0;
    // A connection whose request is still coming, until its deadline.
    struct Pending {
        int client = -1;
        long long deadline = 0;
        size_t received = 0;
        DecoderLink::Query query;
    };
    std::vector<Pending> pending_;

    explicit ResidentDecoder(const Setup& setup);
    [[noreturn]] void runDetached(int readyDescriptor);
    bool listen();
    void open();
    [[noreturn]] void loop();
    [[noreturn]] void finish();
    // Takes a connection of this user's among those whose requests are coming.
    void admit();
    void readPending();
    void serve(int client, const DecoderLink::Query& query);
    bool answer(const RenderRequest& request);
    // What the work ahead works on; the cache is made.
    WorkAhead::Parts aheadParts();
    bool readersGone();
    bool documentReplaced() const;
};
