#pragma once

#include <libdjvu/ddjvuapi.h>

#include <cstddef>
#include <vector>

#include "tools/decoder_settings.h"
#include "tools/library_session.h"

// The resident decoder's decoded pages of one open document: which it keeps
// within the heap budget, which goes first, the one page it decodes ahead
// (after the page shown, in the reader's direction), and the pages it leaves
// to the renderer once their decoding failed. The decoder calls it from its
// loop; a test drives it in-process on a session of its own.
//
// Decoding ahead runs in the library's decoding thread at the lowest
// priority; with cooperative threads (the device) that thread runs only
// while the decoder lets it (WorkAhead::decodeUntilRequest).
struct PageCache {
    struct HeldPage {
        int number = 0;
        ddjvu_page_t* page = nullptr;
        bool done = false;    // decoding finished
        bool decoded = false; // and succeeded
        unsigned long lastUse = 0;
        // A page shown coarser belongs to a document of its own.
        ddjvu_document_t* owner = nullptr;
        // Decoding ahead: the ceiling's refusals when it began; begun again
        // with only the page shown beside it; a page too large decoded
        // coarser as `cut` keeps it, noted so once done.
        unsigned long refusals = 0;
        bool besideShown = false;
        bool coarserAhead = false;
        CoarserCut cut;
    };

    // Pages kept at most, whatever the heap says.
    static constexpr size_t kMaxHeldPages = 6;

    // Bytes of heap in use, where the C library can tell; 0 elsewhere (then
    // only maxPages bounds the pages kept).
    static size_t measuredHeap();
    // Bytes the heap may still grow by before the device's ceiling refuses
    // it (SIZE_MAX where there is no ceiling).
    static size_t heapLeft();
    // Called before the library starts: one heap for every thread, so the
    // heap figure covers the library's decoding threads too, and no arena per
    // thread is kept around.
    static void shareOneHeap();

    // What the cache may hold: pages while the heap is within `heapBudget`
    // bytes over what it was once the document was open, and never more
    // than `maxPages`. `heapInUse` measures the heap (tests pass their own).
    struct Limits {
        size_t heapBudget = kDecodedPageBudget;
        size_t maxPages = kMaxHeldPages;
        size_t (*heapInUse)() = measuredHeap;
    };

    // `session` has the document open and outlives the cache. Sizes the
    // library's own cache to the budget and takes the heap's baseline. The
    // decoder's limits unless others are given.
    explicit PageCache(LibrarySession& session);
    PageCache(LibrarySession& session, const Limits& limits);
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    int pageCount() const { return pageCount_; }

    // Page `number` (1-based) decoded, for a request: the one held (waiting
    // for it when it is still decoding ahead), else decoded now, alone when
    // it did not decode beside the pages kept. Null when it failed alone:
    // from then on it is the renderer's, asked for or ahead.
    HeldPage* pageFor(int number);

    // The reader was shown page `number`: it sets the direction (a move to a
    // later page is forward) and the page kept before all others.
    void noteShown(int number);

    // The page to decode ahead now: the one after the page shown last in
    // the reader's direction, unless it is off the document, held already
    // or failed before. 0 for none.
    int aheadPage() const;
    // The page after the page shown last in the reader's direction, held
    // or not; 0 when off the document. True when that direction is forward.
    int nextInReading() const;
    // True when page `number` is of text alone (KeptRows::textOnly), from
    // the library's dump of it; the last two pages asked are remembered.
    bool textOnly(int number);
    bool readingForward() const { return direction_ > 0; }
    void startAhead();

    // True while a page decodes ahead in the library's thread.
    bool decodingAhead() const;
    // Takes in a page decoded ahead once the library is done with it: kept,
    // or given up when it failed (never decoded ahead again).
    void settle();

    // Drops the least recently used pages, never the one shown last, the
    // one ahead of it nor one still decoding, until the pages are within
    // the limits. When those two alone exceed them, both stay: each page of
    // a document of large pages is then decoded once, ahead, and the one
    // before it goes at the next page turn.
    void keepWithinBudget();

    const std::vector<HeldPage>& held() const { return held_; }
    // Page `number` held and decoded, never decoding it here; null when not.
    const HeldPage* decoded(int number) const;

private:
    LibrarySession& session_;
    Limits limits_;
    int pageCount_ = 0;
    size_t heapBaseline_ = 0;
    std::vector<HeldPage> held_;
    // Pages that failed alone: the renderer decodes them. Pages that failed
    // ahead, perhaps only for room beside others: decoded on request alone.
    std::vector<int> failed_;
    std::vector<int> aheadFailed_;
    unsigned long useClock_ = 0;
    int lastPage_ = 0;
    int direction_ = 1;
    struct TextOnly {
        int number = 0;
        bool textOnly = false;
    };
    TextOnly textOnly_[2];

    HeldPage* decodeCoarser(int number, const CoarserCut& noted);
    // A page that failed ahead for memory is decoded ahead once more with
    // only the page shown beside it, and if that fails too, coarser, where
    // the page shown takes at most 1/kBesideShownShare of the room it had;
    // false when it is left for a request to decode alone.
    static constexpr size_t kBesideShownShare = 8;
    bool retryAhead(int number, bool besideShown);
    bool startAheadAs(int number, bool coarser, const CoarserCut& cut, bool besideShown);
    void noteCoarserAhead(HeldPage& held);
    void release(size_t index);
    void releaseAll();
    void giveMemoryBack();
};
