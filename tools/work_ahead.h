#pragma once

#include "tools/arrival_handoff.h"
#include "tools/kept_rows.h"
#include "tools/library_session.h"
#include "tools/page_cache.h"
#include "tools/window_rows.h"

// When the resident decoder works ahead, and what one step of that work is.
// A pause of the settings' aheadMilliseconds after a request starts it:
// first what the reader's next press likely shows (KeptRows), a strip of
// rows or a window a step, with a look for a request after each; then the
// page the reader likely needs next, decoded by the library's thread
// (PageCache). A request stops the work until the pause after it.
struct WorkAhead {
    // Renders bands of `held` reduced by `subsample` with `rows`.
    static KeptRows::Render renderer(const WindowRows& rows, const PageCache::HeldPage& held, int subsample);

    // A request was served at `now`: the work stops, and is due again
    // `aheadMilliseconds` later (never when that is 0).
    void requestServed(long long now, int aheadMilliseconds);
    // Starts the work once it is due at `now`, when `possible`.
    void startWhenDue(long long now, bool possible);
    bool working() const { return working_; }
    // The longest the decoder may wait for a request from `now`, within `wait`.
    long long limitWait(long long wait, long long now) const;

    // The pieces one step works on, all the decoder's.
    struct Parts {
        KeptRows& kept;
        PageCache& cache;
        const WindowRows& rows;
        ArrivalHandoff& arrivals;
        int listener;
        bool marks;
    };
    // One step: a strip of rows or a window, else the start of the next
    // page's decoding, after which the work is done.
    void step(const Parts& parts);

    // With cooperative threads the page ahead decodes only while the decoder
    // lets the library's threads run: here, until a connection arrives (the
    // listener raises SIGIO, the library's thread gives way at its next lock)
    // or the decode can go no further. The decoder then serves the request
    // and comes back; a request for the page ahead itself waits for it in
    // PageCache::pageFor.
    static void decodeUntilRequest(LibrarySession& session, const Parts& parts);

private:
    long long due_ = -1;
    bool working_ = false;
};
