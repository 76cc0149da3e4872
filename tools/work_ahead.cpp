#include "tools/work_ahead.h"

#include <algorithm>

#include "tools/decoder_marks.h"

KeptRows::Render WorkAhead::renderer(const WindowRows& rows, const PageCache::HeldPage& held)
{
    ddjvu_page_t* page = held.page;
    int fullWidth = ddjvu_page_get_width(page), fullHeight = ddjvu_page_get_height(page);
    const WindowRows* drawing = &rows;
    return [=](int subsample, const PixelRect& band, unsigned char* records) {
        drawing->render(page, true, fullWidth, fullHeight, subsample, band, records);
    };
}

void WorkAhead::requestServed(long long now, int aheadMilliseconds, const Parts& parts)
{
    working_ = false;
    due_ = aheadMilliseconds > 0 ? now + aheadMilliseconds : -1;
    pageDue_ = false;
    rows_ = regions_ = aheadMilliseconds > 0;
    // Work no longer wanted is given up.
    if (parts.worker.busy()) {
        const AheadWorker::Work& work = parts.worker.work();
        HeldRegions::Likely next;
        // A window wanted alone goes first: a cell still rendering, which
        // takes several pauses, is given up for it.
        bool windowFirst = parts.kept.nextWindowAhead(next);
        bool wanted = work.alone ? windowFirst && next.sameAs(work.window)
                                 : !windowFirst && parts.kept.wantsRegion(work.cell);
        if (!wanted)
            parts.worker.release();
    }
}

void WorkAhead::startWhenDue(long long now, bool possible)
{
    if (rows_)
        working_ = possible;
    if (due_ >= 0 && now >= due_) {
        due_ = -1;
        pageDue_ = true;
        working_ = possible;
    }
}

long long WorkAhead::limitWait(long long wait, long long now) const
{
    if (working_)
        return 0;
    if (due_ >= 0)
        return std::min(wait, due_ - now);
    return wait;
}

void WorkAhead::step(const Parts& parts)
{
    const KeptRows::View* view = parts.kept.viewAhead();
    PageCache::HeldPage* held =
        view != nullptr && view->textOnly ? parts.cache.pageFor(view->page) : nullptr;
    if (held != nullptr) {
        // A request that comes during a strip waits for it, no longer; the
        // signal marks when it came, for the instruction counter.
        bool marked = parts.arrivals.signal(parts.listener, true, DecoderMarks::kArrivalDuringRows, parts.marks);
        bool more = parts.kept.workAhead(renderer(parts.rows, *held));
        if (marked)
            parts.arrivals.signal(parts.listener, false, DecoderMarks::kArrivalDuringRows, parts.marks);
        if (more)
            return;
    }
    rows_ = false;
    working_ = false;
    if (!pageDue_)
        return;
    pageDue_ = false;
    // The page ahead gets the memory of the regions, but for the window
    // shown's; they are rendered again once it is decoded.
    if (parts.cache.aheadPage() != 0) {
        parts.kept.releaseRegionsBesideTheShown();
        parts.worker.release();
        regions_ = true;
    }
    parts.cache.startAhead();
    working_ = false;
}

void WorkAhead::startRegion(const Parts& parts)
{
    if (!regions_ || parts.worker.busy() || parts.cache.decodingAhead())
        return;
    // The page a turn shows, once decoded ahead: its window is foreseen
    // too, where the page is held in regions.
    KeptRows::Turn turn;
    int next = parts.cache.nextInReading();
    const PageCache::HeldPage* ahead = next != 0 ? parts.cache.decoded(next) : nullptr;
    if (ahead != nullptr && !parts.cache.textOnly(next))
        turn = {next, ddjvu_page_get_width(ahead->page), ddjvu_page_get_height(ahead->page),
                parts.cache.readingForward()};
    parts.kept.foreseeTurn(turn);
    if (parts.kept.viewAhead() == nullptr || !parts.kept.regionsAhead()) {
        regions_ = false;
        return;
    }
    // The window the next press most likely shows first, alone, where its
    // cells take too long for a reader's pause.
    AheadWorker::Work work;
    const PageCache::HeldPage* held = nullptr;
    if (parts.kept.nextWindowAhead(work.window) &&
        (held = parts.cache.decoded(work.window.page.number)) != nullptr) {
        work.alone = true;
        size_t bytes = static_cast<size_t>(recordPitch(work.window.window.width)) *
                       static_cast<size_t>(work.window.window.height);
        if (bytes + HeldRegions::kRenderRoom > PageCache::heapLeft()) {
            regions_ = false;
            return;
        }
        KeptRows::Render render = renderer(parts.rows, *held);
        HeldRegions::Likely window = work.window;
        auto draw = [render, window](unsigned char* records) {
            unsigned long refused = LibrarySession::heapRefusals();
            render(window.page.subsample, window.window, records);
            return LibrarySession::heapRefusals() == refused;
        };
        if (!parts.worker.start(work, bytes, bytes, draw, parts.sockets))
            regions_ = false;
        return;
    }
    HeldRegions::Cell& cell = work.cell;
    held = parts.kept.nextRegion(cell) ? parts.cache.decoded(cell.page.number) : nullptr;
    if (held == nullptr) {
        regions_ = false;
        return;
    }
    // A region never takes the room a render of the window shown needs:
    // the worker's records of it with their margin, which come to more
    // than the cell's pixels the decoder takes in after.
    size_t bytes = HeldRegions::bytesOf(cell);
    PixelRect rect = cell.rect(), rendered = cell.renderedRect();
    size_t workBytes = HeldRegions::renderedBytesOf(cell);
    if (workBytes + HeldRegions::kRenderRoom > PageCache::heapLeft()) {
        regions_ = false;
        return;
    }
    KeptRows::Render render = renderer(parts.rows, *held);
    int subsample = cell.page.subsample;
    auto draw = [render, rect, rendered, subsample](unsigned char* records) {
        // A render the heap's ceiling cut short is white: not a region.
        unsigned long refused = LibrarySession::heapRefusals();
        render(subsample, rendered, records);
        HeldRegions::pack(records, rendered, rect);
        return LibrarySession::heapRefusals() == refused;
    };
    if (!parts.worker.start(work, workBytes, bytes, draw, parts.sockets))
        regions_ = false;
}

void WorkAhead::regionEnded(const Parts& parts)
{
    if (!parts.worker.receive())
        return;
    const AheadWorker::Work& work = parts.worker.work();
    if (RecordBuffer* records = parts.worker.records()) {
        if (work.alone)
            parts.kept.adoptWindowAhead(work.window, *records);
        else
            parts.kept.adoptRegion(work.cell, std::move(*records));
    } else
        regions_ = false; // a worker that failed once is not tried again before the next request
    parts.worker.release();
}

void WorkAhead::decodeUntilRequest(LibrarySession& session, const Parts& parts)
{
    if (!parts.arrivals.signal(parts.listener, true, DecoderMarks::kArrival, parts.marks)) {
        session.handleMessages(true);
        return;
    }
    bool arrived = ArrivalHandoff::runLibraryUntilArrival(parts.listener);
    parts.arrivals.signal(parts.listener, false, DecoderMarks::kArrival, parts.marks);
    // No library thread could go on, the page unfinished: wait as a
    // request for it would.
    parts.cache.settle();
    if (!arrived && parts.cache.decodingAhead())
        session.handleMessages(true);
}
