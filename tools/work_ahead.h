#pragma once

#include <vector>

#include "tools/ahead_worker.h"
#include "tools/arrival_handoff.h"
#include "tools/kept_rows.h"
#include "tools/library_session.h"
#include "tools/page_cache.h"
#include "tools/window_rows.h"

// When the resident decoder works ahead, and what one step of that work is.
// Right after a request, on a page held in regions, the regions the
// reader's next press likely shows are rendered ahead one at a time by an
// AheadWorker, which a request stops; none starts while a page decodes;
// last, once the next page is decoded ahead and held in regions, those of
// the window a page turn shows there, from a page of any kind; on
// a page of text, the next press's rows (KeptRows), a strip a step, with a
// look for a request after each. A pause of the settings'
// aheadMilliseconds after a request starts the page the reader likely
// needs next, decoded by the library's thread (PageCache), at a higher
// priority than a worker's. A request stops the work until the next
// answer. No work ahead at all when aheadMilliseconds is 0.
struct WorkAhead {
    // Renders bands of `held` with `rows`, at any subsample.
    static KeptRows::Render renderer(const WindowRows& rows, const PageCache::HeldPage& held);

    // The pieces the work uses, all the decoder's.
    struct Parts {
        KeptRows& kept;
        PageCache& cache;
        const WindowRows& rows;
        ArrivalHandoff& arrivals;
        AheadWorker& worker;
        int listener;
        // The decoder's sockets, none of which a worker keeps open.
        std::vector<int> sockets;
        bool marks;
    };

    // A request was served at `now`: the work stops, and is due again
    // `aheadMilliseconds` later (never when that is 0); the regions now
    // wanted are due at once, and a region no longer wanted is given up.
    void requestServed(long long now, int aheadMilliseconds, const Parts& parts);
    // Starts the work once it is due at `now`, when `possible`.
    void startWhenDue(long long now, bool possible);
    bool working() const { return working_; }
    // The longest the decoder may wait for a request from `now`, within `wait`.
    long long limitWait(long long wait, long long now) const;

    // One step: a strip of rows, else the start of the next page's
    // decoding, after which the work is done.
    void step(const Parts& parts);
    // Starts the next region wanted, when no worker works and no page
    // decodes (whose thread a fork would leave behind).
    void startRegion(const Parts& parts);
    // The worker's descriptor turned readable: what came is taken, and
    // once all of the region came, it is held.
    void regionEnded(const Parts& parts);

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
    bool regions_ = false; // regions may be wanted
    bool rows_ = false;    // rows of a page of text may be wanted
    bool pageDue_ = false; // the pause before the page ahead is over
};
