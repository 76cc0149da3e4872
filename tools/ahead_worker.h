#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "tools/held_regions.h"
#include "tools/record_buffer.h"

// Renders one region ahead in a process of its own, so that the decoder
// stays free for requests while it works: the library cannot be stopped
// within a render, and a region takes some windows' worth of work. The
// worker is a fork of the decoder, with its decoded pages; it renders the
// region, sends its records back on a pipe and ends. While the decoder
// serves a request the worker is stopped (a request never waits for it);
// at the lowest priority it runs only when the reader and the decoder leave
// the processor idle. Forked only while no library thread runs (no page
// decoding), since only the forking thread goes on in it.
struct AheadWorker {
    // Renders into `records`; false when it could not.
    using Render = std::function<bool(unsigned char* records)>;

    AheadWorker() = default;
    ~AheadWorker();
    AheadWorker(const AheadWorker&) = delete;
    AheadWorker& operator=(const AheadWorker&) = delete;

    // What a worker renders: a cell of the regions, or (`alone`) a window
    // rendered alone, as a request renders it, to be kept whole.
    struct Work {
        HeldRegions::Cell cell;
        bool alone = false;
        HeldRegions::Likely window;
    };

    // Starts rendering `work` by `render` into `workBytes` of the worker's
    // own, of which it sends back the first `bytes`; the worker closes
    // `descriptors` (the decoder's sockets) first. False when it could
    // not start.
    bool start(const Work& work, size_t workBytes, size_t bytes, const Render& render,
               const std::vector<int>& descriptors);
    bool busy() const { return process_ > 0; }
    bool paused() const { return paused_; }
    const Work& work() const { return work_; }
    // What to watch for the worker's records; -1 when none works.
    int descriptor() const { return pipe_; }
    // Takes what the pipe holds, once descriptor() is readable; true when
    // the worker is done: then records() holds the region when all of it
    // came, else is null.
    bool receive();
    RecordBuffer* records() { return received_ == bytes_ && bytes_ > 0 ? &records_ : nullptr; }
    // Ends the worker, if any, and forgets its records.
    void release();
    // Stops the worker's work for a request, and lets it go on after.
    void pause();
    void resume();

private:
    pid_t process_ = -1;
    int pipe_ = -1;
    bool paused_ = false;
    RecordBuffer records_;
    size_t bytes_ = 0;
    size_t received_ = 0;
    Work work_;

    void end();
};
