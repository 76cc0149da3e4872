#include "tools/page_cache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tools/failed_pages.h"
#include "tools/kept_rows.h"
#include "tools/page_budget.h"

namespace {

std::vector<int> threadIds()
{
    std::vector<int> ids;
    DIR* folder = opendir("/proc/self/task");
    if (folder == nullptr)
        return ids;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            ids.push_back(atoi(entry->d_name));
    }
    closedir(folder);
    return ids;
}

// The library starts a thread for each page it decodes; the ones that
// appeared since `before` get the lowest priority. Where threads cannot be
// told apart (no /proc/self/task) nothing changes.
void lowerNewThreads(const std::vector<int>& before)
{
    for (int id : threadIds()) {
        if (id != getpid() && std::find(before.begin(), before.end(), id) == before.end())
            setpriority(PRIO_PROCESS, static_cast<id_t>(id), 19);
    }
}

bool contains(const std::vector<int>& numbers, int number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

} // namespace

size_t PageCache::measuredHeap()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#elif defined(__NEWLIB__)
    // newlib's heap grows by sbrk alone: every block is counted here.
    struct mallinfo info = mallinfo();
    return info.uordblks;
#else
    return 0;
#endif
}

// Only the device's programs define it (platform/gp2x_system/heap_ceiling.cpp).
extern "C" const ptrdiff_t gp2x_heap_ceiling __attribute__((weak));

size_t PageCache::heapLeft()
{
    if (&gp2x_heap_ceiling == nullptr)
        return SIZE_MAX;
    size_t ceiling = static_cast<size_t>(gp2x_heap_ceiling), used = measuredHeap();
    return used < ceiling ? ceiling - used : 0;
}

const PageCache::HeldPage* PageCache::decoded(int number) const
{
    for (const HeldPage& held : held_)
        if (held.number == number && held.done && held.decoded)
            return &held;
    return nullptr;
}

void PageCache::shareOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

PageCache::PageCache(LibrarySession& session) : PageCache(session, Limits()) {}

PageCache::PageCache(LibrarySession& session, const Limits& limits) : session_(session), limits_(limits)
{
    ddjvu_cache_set_size(session_.context, limits_.heapBudget);
    pageCount_ = ddjvu_document_get_pagenum(session_.document);
    heapBaseline_ = limits_.heapInUse();
}

PageCache::~PageCache()
{
    releaseAll();
}

PageCache::HeldPage* PageCache::pageFor(int number)
{
    std::string reason;
    CoarserCut cut;
    bool noted = FailedPages::find(session_.path, number, reason);
    bool coarser = noted && FailedPages::isCoarser(reason, cut);
    if (contains(failed_, number) || (noted && !coarser))
        return nullptr;
    for (size_t i = 0; i < held_.size(); ++i) {
        HeldPage& held = held_[i];
        if (held.number != number)
            continue;
        if (!held.done) {
            held.done = true;
            held.decoded = session_.decodePage(held.page);
            noteCoarserAhead(held);
        }
        if (held.decoded) {
            held.lastUse = ++useClock_;
            return &held;
        }
        // Decoded ahead beside other pages, it may only have lacked room.
        release(i);
        break;
    }
    // One that did not fit beside the pages kept is decoded alone.
    if (contains(aheadFailed_, number) && !held_.empty()) {
        releaseAll();
        giveMemoryBack();
    }
    if (coarser)
        return decodeCoarser(number, cut);
    HeldPage held;
    held.number = number;
    held.page = ddjvu_page_create_by_pageno(session_.document, number - 1);
    if (held.page == nullptr) {
        // Its file missing from an indirect document: never there.
        session_.pageNotMade();
        failed_.push_back(number);
        FailedPages::note(session_.path, number, session_.pageFailure);
        return nullptr;
    }
    held.done = true;
    held.decoded = session_.decodePage(held.page);
    if (!held.decoded && !held_.empty()) {
        // Once more alone, with what the pages kept took given back.
        ddjvu_page_release(held.page);
        releaseAll();
        giveMemoryBack();
        held.page = ddjvu_page_create_by_pageno(session_.document, number - 1);
        if (held.page == nullptr)
            return nullptr;
        held.decoded = session_.decodePage(held.page);
    }
    if (!held.decoded) {
        ddjvu_page_release(held.page);
        if (session_.pageFailure == LibrarySession::kTooLargeForMemory) {
            giveMemoryBack();
            return decodeCoarser(number, CoarserCut{});
        }
        failed_.push_back(number);
        // So that the renderer does not try it again, now or later.
        FailedPages::note(session_.path, number, session_.pageFailure);
        giveMemoryBack();
        return nullptr;
    }
    held.lastUse = ++useClock_;
    held_.push_back(held);
    return &held_.back();
}

// A page too large for a full decode, from what fits of it (first what
// `noted` keeps, as noted before, or the first background chunk), held like
// any other; noted so that no one tries its full decode again, and what fits
// is tried first.
PageCache::HeldPage* PageCache::decodeCoarser(int number, const CoarserCut& noted)
{
    if (!held_.empty()) {
        releaseAll();
        giveMemoryBack();
    }
    HeldPage held;
    held.number = number;
    CoarserCut cut = noted;
    held.page = session_.decodeCoarser(number - 1, cut, held.owner);
    if (held.page == nullptr) {
        failed_.push_back(number);
        FailedPages::note(session_.path, number, LibrarySession::kTooLargeForMemory);
        giveMemoryBack();
        return nullptr;
    }
    // Unchanged, the note is left as it is.
    FailedPages::note(session_.path, number, FailedPages::coarserReason(cut));
    held.done = true;
    held.decoded = true;
    held.lastUse = ++useClock_;
    held_.push_back(held);
    return &held_.back();
}

void PageCache::noteShown(int number)
{
    if (number != lastPage_ && lastPage_ != 0)
        direction_ = number > lastPage_ ? 1 : -1;
    lastPage_ = number;
}

bool PageCache::textOnly(int number)
{
    for (const TextOnly& known : textOnly_)
        if (known.number == number)
            return known.textOnly;
    textOnly_[1] = textOnly_[0];
    char* dump = ddjvu_document_get_pagedump(session_.document, number - 1);
    textOnly_[0] = TextOnly{number, KeptRows::textOnly(dump)};
    free(dump);
    return textOnly_[0].textOnly;
}

int PageCache::nextInReading() const
{
    int next = lastPage_ + direction_;
    return lastPage_ == 0 || next < 1 || next > pageCount_ ? 0 : next;
}

int PageCache::aheadPage() const
{
    int next = nextInReading();
    if (next == 0)
        return 0;
    for (const HeldPage& held : held_)
        if (held.number == next)
            return 0;
    if (contains(failed_, next) || contains(aheadFailed_, next))
        return 0;
    return next;
}

void PageCache::startAhead()
{
    int next = aheadPage();
    if (next == 0)
        return;
    // One that failed in a renderer or an earlier decoder is not tried
    // again; one shown coarser is decoded ahead as it is shown.
    std::string reason;
    bool coarser = false;
    CoarserCut cut;
    if (FailedPages::find(session_.path, next, reason)) {
        coarser = FailedPages::isCoarser(reason, cut);
        if (!coarser) {
            failed_.push_back(next);
            return;
        }
    }
    if (!startAheadAs(next, coarser, cut, false))
        failed_.push_back(next);
}

bool PageCache::startAheadAs(int number, bool coarser, const CoarserCut& cut, bool besideShown)
{
    std::vector<int> before = threadIds();
    HeldPage held;
    held.number = number;
    held.refusals = LibrarySession::heapRefusals();
    held.besideShown = besideShown;
    session_.firstError.clear();
    if (coarser) {
        held.cut = cut;
        held.page = session_.startCoarser(number - 1, held.cut, held.owner);
    } else {
        held.page = ddjvu_page_create_by_pageno(session_.document, number - 1);
    }
    if (held.page == nullptr)
        return false;
    lowerNewThreads(before);
    held.lastUse = ++useClock_;
    held_.push_back(held);
    return true;
}

bool PageCache::retryAhead(int number, bool besideShown)
{
    bool others = false;
    for (const HeldPage& held : held_)
        others = others || held.number != lastPage_;
    if (!besideShown && others) {
        for (size_t i = held_.size(); i-- > 0;)
            if (held_[i].number != lastPage_)
                release(i);
        giveMemoryBack();
        return startAheadAs(number, false, CoarserCut{}, true);
    }
    // Too large, unless the page shown may be what it lacked.
    size_t inUse = limits_.heapInUse(), beside = inUse - std::min(inUse, heapBaseline_);
    if (beside > heapLeft() / (kBesideShownShare - 1))
        return false;
    if (!startAheadAs(number, true, CoarserCut{}, true))
        return false;
    held_.back().coarserAhead = true;
    return true;
}

void PageCache::noteCoarserAhead(HeldPage& held)
{
    if (!held.coarserAhead || !held.decoded)
        return;
    held.coarserAhead = false;
    FailedPages::note(session_.path, held.number, FailedPages::coarserReason(held.cut));
}

bool PageCache::decodingAhead() const
{
    for (const HeldPage& held : held_)
        if (!held.done)
            return true;
    return false;
}

void PageCache::settle()
{
    bool settled = false;
    for (size_t i = 0; i < held_.size(); ++i) {
        HeldPage& held = held_[i];
        if (held.done || !ddjvu_page_decoding_done(held.page))
            continue;
        held.done = true;
        held.decoded = !ddjvu_page_decoding_error(held.page);
        settled = true;
        noteCoarserAhead(held);
        if (!held.decoded) {
            int number = held.number;
            bool memory = held.owner == nullptr && session_.failedForMemory(held.refusals), again = held.besideShown;
            release(i);
            giveMemoryBack();
            // A page too large is no longer left to a request, which would
            // decode it in full again before shown coarser.
            if (!memory || !retryAhead(number, again))
                aheadFailed_.push_back(number);
            i = static_cast<size_t>(-1);
        }
    }
    if (settled)
        keepWithinBudget();
}

void PageCache::keepWithinBudget()
{
    for (;;) {
        size_t heap = limits_.heapInUse();
        bool over = held_.size() > limits_.maxPages || (heap > heapBaseline_ + limits_.heapBudget);
        if (!over || held_.size() <= 1)
            return;
        std::vector<PageBudget::Held> uses;
        for (const HeldPage& held : held_)
            uses.push_back({held.number, held.done, held.lastUse});
        size_t oldest = PageBudget::pageToDrop(uses, lastPage_, lastPage_ + direction_);
        if (oldest == held_.size())
            return;
        release(oldest);
    }
}

// After a failed decoding (a damaged page, or one the heap cannot hold):
// what it took goes back to the system, so that the renderer, which then
// decodes the page itself and says why, has the room the decoder had.
void PageCache::giveMemoryBack()
{
    ddjvu_cache_clear(session_.context);
    malloc_trim(0);
}

void PageCache::release(size_t index)
{
    ddjvu_page_release(held_[index].page);
    if (held_[index].owner != nullptr)
        ddjvu_document_release(held_[index].owner);
    held_.erase(held_.begin() + static_cast<long>(index));
}

void PageCache::releaseAll()
{
    while (!held_.empty())
        release(held_.size() - 1);
}
