#include "tools/work_ahead.h"

#include <algorithm>

#include "tools/decoder_marks.h"

KeptRows::Render WorkAhead::renderer(const WindowRows& rows, const PageCache::HeldPage& held, int subsample)
{
    ddjvu_page_t* page = held.page;
    int fullWidth = ddjvu_page_get_width(page), fullHeight = ddjvu_page_get_height(page);
    const WindowRows* drawing = &rows;
    return [=](const PixelRect& band, unsigned char* records) {
        drawing->render(page, true, fullWidth, fullHeight, subsample, band, records);
    };
}

void WorkAhead::requestServed(long long now, int aheadMilliseconds)
{
    working_ = false;
    due_ = aheadMilliseconds > 0 ? now + aheadMilliseconds : -1;
}

void WorkAhead::startWhenDue(long long now, bool possible)
{
    if (due_ >= 0 && now >= due_) {
        due_ = -1;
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
    PageCache::HeldPage* held = view != nullptr ? parts.cache.pageFor(view->page) : nullptr;
    if (held != nullptr) {
        // A request that comes during a strip or window waits for it, no
        // longer; the signal marks when it came, for the instruction counter.
        bool marked = parts.arrivals.signal(parts.listener, true, DecoderMarks::kArrivalDuringRows, parts.marks);
        bool more = parts.kept.workAhead(renderer(parts.rows, *held, view->subsample));
        if (marked)
            parts.arrivals.signal(parts.listener, false, DecoderMarks::kArrivalDuringRows, parts.marks);
        if (more)
            return;
    }
    parts.cache.startAhead();
    working_ = false;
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
