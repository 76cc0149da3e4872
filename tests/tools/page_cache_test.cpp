// The resident decoder's page cache in this process, on documents the tests
// make: what it keeps, what goes over its limits (never the page shown nor
// the one decoded ahead), which page it decodes ahead, what the next request
// reuses, and pages whose decoding failed left to the renderer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/djvu_maker.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_documents.h"
#include "tools/failed_pages.h"
#include "tools/library_session.h"
#include "tools/page_cache.h"

namespace {

// The heap as the cache sees it, set by the tests that drive its budget.
size_t g_heap = 0;
size_t testHeap()
{
    return g_heap;
}

// Limits that a test sets by hand: the heap is what g_heap says.
PageCache::Limits limitsOf(size_t maxPages, size_t heapBudget)
{
    PageCache::Limits limits;
    limits.maxPages = maxPages;
    limits.heapBudget = heapBudget;
    limits.heapInUse = testHeap;
    return limits;
}

// Far more than the test's heap ever says, with room to add to it on 32 bits.
constexpr size_t kNoHeapLimit = size_t(1) << 30;

// A request of action 0 decodes ahead; any other is a request for that page.
constexpr int kAhead = 0;

class PageCacheTest : public ::testing::Test {
protected:
    ScratchDir folder;
    std::unique_ptr<LibrarySession> session;
    // After the session, so the pages go before the document they belong to.
    std::unique_ptr<PageCache> cache;
    size_t threadsAtStart = 0;

    void SetUp() override
    {
        g_heap = 0;
        threadsAtStart = threadCount();
    }
    void TearDown() override { closeSession(); }

    // Threads of this process, as the kernel lists them.
    static size_t threadCount()
    {
        std::error_code error;
        size_t count = 0;
        for (std::filesystem::directory_iterator at("/proc/self/task", error), end; !error && at != end;
             at.increment(error))
            ++count;
        return count;
    }

    // The library's threads of pages decoded ahead may still be winding
    // down once their pages are released (the tools end without releasing
    // anything for that reason): the library goes only after they did.
    void closeSession()
    {
        cache.reset();
        for (int waits = 0; session != nullptr && threadCount() > threadsAtStart && waits < 500; ++waits) {
            session->handleMessages(false);
            usleep(10000);
        }
        session.reset();
    }

    void open(const std::string& document, const PageCache::Limits* limits = nullptr)
    {
        closeSession();
        session = std::make_unique<LibrarySession>((std::string(TOOLS_DIR) + "/ddjvu").c_str());
        std::string reason;
        ASSERT_TRUE(session->open(document.c_str(), reason)) << reason;
        cache = limits != nullptr ? std::make_unique<PageCache>(*session, *limits)
                                  : std::make_unique<PageCache>(*session);
    }

    std::string damagedDocument()
    {
        std::string damaged = folder / "damaged.djvu";
        std::filesystem::copy_file(multiPageDocument(folder.path), damaged);
        scrambleChunk(damaged, "Sjbz", 2); // page 2 opens but cannot decode
        return damaged;
    }

    // A request as the decoder serves it: the page, the reader shown it,
    // then the cache brought within its limits. The page's decoding, or null.
    ddjvu_page_t* serve(int number)
    {
        PageCache::HeldPage* held = cache->pageFor(number);
        if (held == nullptr)
            return nullptr;
        EXPECT_TRUE(held->decoded);
        ddjvu_page_t* page = held->page;
        cache->noteShown(number);
        cache->keepWithinBudget();
        return page;
    }

    // Decoding ahead as the decoder's loop does it, until the page is done.
    void decodeAhead()
    {
        cache->startAhead();
        double deadline = monotonicSeconds() + 120;
        while (cache->decodingAhead() && monotonicSeconds() < deadline) {
            session->handleMessages(false);
            cache->settle();
            usleep(1000);
        }
        EXPECT_FALSE(cache->decodingAhead());
    }

    void act(const std::vector<int>& actions)
    {
        for (int action : actions) {
            if (action == kAhead)
                decodeAhead();
            else
                EXPECT_NE(serve(action), nullptr) << "page " << action;
        }
    }

    std::vector<int> heldPages() const
    {
        std::vector<int> numbers;
        for (const PageCache::HeldPage& held : cache->held())
            numbers.push_back(held.number);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    ddjvu_page_t* heldPage(int number) const
    {
        for (const PageCache::HeldPage& held : cache->held())
            if (held.number == number)
                return held.page;
        return nullptr;
    }

    static std::string describe(const std::vector<int>& actions)
    {
        std::string text;
        for (int action : actions)
            text += action == kAhead ? " ahead" : " " + std::to_string(action);
        return text;
    }
};

// With the decoder's own limits a small document's pages all stay, and a
// page asked for again is the same decoding, not a new one.
TEST_F(PageCacheTest, KeepsThePagesOfRecentRequestsAndTheNextRequestReusesThem)
{
    open(multiPageDocument(folder.path));
    ASSERT_EQ(cache->pageCount(), static_cast<int>(kMultiPageSizes.size()));
    EXPECT_TRUE(heldPages().empty());
    ddjvu_page_t* first = serve(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(serve(1), first);
    EXPECT_EQ(heldPages(), (std::vector<int>{1}));
    ASSERT_NE(serve(3), nullptr);
    ASSERT_NE(serve(4), nullptr);
    EXPECT_EQ(heldPages(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(serve(1), first);
    EXPECT_EQ(heldPages(), (std::vector<int>{1, 3, 4}));
}

// Two pages at most: the least recently used goes, never the page shown nor
// the one ahead of it in the reader's direction.
TEST_F(PageCacheTest, OverItsPageCountTheOldestGoesButNeverTheShownNorTheAhead)
{
    struct Case {
        const char* what;
        std::vector<int> actions;
        std::vector<int> held;
    };
    const Case cases[] = {
        {"the oldest goes", {1, 2, 3}, {2, 3}},
        {"the page ahead stays though oldest", {3, 1, 2}, {2, 3}},
        {"backwards the page before is ahead, and stays", {2, 4, 3}, {2, 3}},
        {"a page decoded ahead is kept, the oldest goes for it", {1, 3, kAhead}, {3, 4}},
        {"within the limit nothing goes", {4, 2}, {2, 4}},
    };
    const PageCache::Limits limits = limitsOf(2, kNoHeapLimit);
    std::string book = multiPageDocument(folder.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ":" + describe(c.actions));
        open(book, &limits);
        act(c.actions);
        EXPECT_EQ(heldPages(), c.held);
    }
}

// Over the heap budget every page goes but the one shown and the one ahead,
// which stay even when the two alone exceed it; within it again, pages are
// kept as before.
TEST_F(PageCacheTest, OverTheHeapBudgetOnlyTheShownAndTheAheadStay)
{
    const PageCache::Limits limits = limitsOf(PageCache::kMaxHeldPages, 1000);
    open(multiPageDocument(folder.path), &limits);
    act({1, 2, 3, 4});
    EXPECT_EQ(heldPages(), (std::vector<int>{1, 2, 3, 4}));
    g_heap = 1001;
    act({3}); // backwards: page 2 is ahead
    EXPECT_EQ(heldPages(), (std::vector<int>{2, 3}));
    g_heap = 1000;
    act({4});
    EXPECT_EQ(heldPages(), (std::vector<int>{2, 3, 4}));
}

// Six pages at most, whatever the heap says.
TEST_F(PageCacheTest, NeverMoreThanSixPages)
{
    std::vector<std::pair<int, int>> sizes(8, {60, 40});
    const PageCache::Limits limits = limitsOf(PageCache::kMaxHeldPages, kNoHeapLimit);
    open(detailedColourDocument(folder.path, "eight.djvu", sizes), &limits);
    act({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(heldPages(), (std::vector<int>{3, 4, 5, 6, 7, 8}));
}

// The page after the one shown after a forward move (and at first), the
// one before it after a backward move; none off the document, none held.
TEST_F(PageCacheTest, DecodesAheadTheNextPageForwardAndThePreviousBackward)
{
    struct Case {
        std::vector<int> requests;
        int ahead;
    };
    const Case cases[] = {
        {{1}, 2},       {{1, 3}, 4},    {{3, 2}, 1},
        {{3, 2, 2}, 1}, // the same page again keeps the direction
        {{4}, 0},       // past the last page
        {{2, 1}, 0},    // before the first
        {{1, 2, 3, 2}, 0}, // page 1 is held already
    };
    std::string book = multiPageDocument(folder.path);
    open(book);
    EXPECT_EQ(cache->aheadPage(), 0); // nothing shown yet
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.requests));
        open(book);
        act(c.requests);
        EXPECT_EQ(cache->aheadPage(), c.ahead);
        std::vector<int> before = heldPages();
        decodeAhead();
        std::vector<int> after = before;
        if (c.ahead != 0)
            after.push_back(c.ahead);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(heldPages(), after);
        EXPECT_EQ(cache->aheadPage(), 0);
    }
}

// The next request for the page decoded ahead gets that decoding, whether
// it has finished or is still under way.
TEST_F(PageCacheTest, TheNextRequestGetsThePageDecodedAhead)
{
    std::string book = multiPageDocument(folder.path);
    for (bool waitForIt : {true, false}) {
        SCOPED_TRACE(waitForIt ? "decoded" : "still decoding");
        open(book);
        act({3, 2});
        if (waitForIt)
            decodeAhead();
        else
            cache->startAhead();
        ddjvu_page_t* ahead = heldPage(1);
        ASSERT_NE(ahead, nullptr);
        PageCache::HeldPage* held = cache->pageFor(1);
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->done);
        EXPECT_TRUE(held->decoded);
        EXPECT_EQ(held->page, ahead);
        EXPECT_FALSE(cache->decodingAhead());
    }
}

// A page that failed ahead is not decoded ahead again; asked for, it is
// decoded once more alone (the pages kept go first) and, failing again, is
// the renderer's from then on: never decoded again, asked for or ahead.
TEST_F(PageCacheTest, AFailedPageIsNotDecodedAgain)
{
    open(damagedDocument());
    act({1, kAhead});
    EXPECT_EQ(heldPages(), (std::vector<int>{1}));
    EXPECT_EQ(cache->aheadPage(), 0);
    cache->startAhead();
    EXPECT_FALSE(cache->decodingAhead());
    EXPECT_EQ(heldPages(), (std::vector<int>{1}));

    EXPECT_EQ(cache->pageFor(2), nullptr);
    EXPECT_TRUE(heldPages().empty());
    act({1});
    // Decoded again it would fail beside page 1, and page 1 would go.
    EXPECT_EQ(cache->pageFor(2), nullptr);
    EXPECT_EQ(heldPages(), (std::vector<int>{1}));
    EXPECT_EQ(cache->aheadPage(), 0);
    act({3});
    EXPECT_EQ(heldPages(), (std::vector<int>{1, 3}));
}

// Failing when asked for first, beside a page kept: tried once more alone,
// then never decoded ahead, forwards or backwards.
TEST_F(PageCacheTest, APageThatFailsWhenAskedForIsTriedAloneThenNeverAhead)
{
    open(damagedDocument());
    act({1});
    EXPECT_EQ(cache->pageFor(2), nullptr);
    EXPECT_TRUE(heldPages().empty());
    act({1});
    EXPECT_EQ(cache->aheadPage(), 0);
    act({4, 3});
    EXPECT_EQ(cache->aheadPage(), 0);
    EXPECT_EQ(heldPages(), (std::vector<int>{1, 3, 4}));
}

// The middle 64 x 64 of a decoded page, as RGB.
std::string middleOf(ddjvu_page_t* page)
{
    int width = ddjvu_page_get_width(page), height = ddjvu_page_get_height(page);
    ddjvu_rect_t rect = {width / 2 - 32, height / 2 - 32, 64, 64};
    ddjvu_format_t* format = ddjvu_format_create(DDJVU_FORMAT_RGB24, 0, nullptr);
    ddjvu_format_set_row_order(format, 1);
    std::string pixels(64 * 64 * 3, '\0');
    bool rendered = ddjvu_page_render(page, DDJVU_RENDER_COLOR, &rect, &rect, format, 64 * 3, pixels.data());
    ddjvu_format_release(format);
    EXPECT_TRUE(rendered);
    return pixels;
}

// A page noted as shown coarser is decoded ahead as a request would decode
// it, from what the note says (its first background chunk, or that chunk
// cut to fewer slices), in a document of its own; the page turn onto it gets
// that decoding, not another.
TEST_F(PageCacheTest, APageNotedCoarserIsDecodedAheadCoarser)
{
    std::string book = detailedColourDocument(folder.path, "coarser.djvu", {{320, 240}, {480, 400}, {320, 240}});
    // c44's first chunk holds 74 slices.
    const char* const notes[] = {"coarser 1/3", "coarser 1/3 20/74"};
    std::vector<std::string> pictures;
    for (const char* note : notes) {
        SCOPED_TRACE(note);
        FailedPages::note(book, 2, note);
        // As a request decodes it.
        open(book);
        PageCache::HeldPage* asked = cache->pageFor(2);
        ASSERT_NE(asked, nullptr);
        ASSERT_NE(asked->owner, nullptr);
        std::string expected = middleOf(asked->page);

        open(book);
        act({1});
        EXPECT_EQ(cache->aheadPage(), 2);
        decodeAhead();
        ASSERT_EQ(heldPages(), (std::vector<int>{1, 2}));
        ddjvu_page_t* ahead = heldPage(2);
        PageCache::HeldPage* turned = cache->pageFor(2);
        ASSERT_NE(turned, nullptr);
        EXPECT_TRUE(turned->decoded);
        EXPECT_EQ(turned->page, ahead);
        EXPECT_NE(turned->owner, nullptr);
        EXPECT_EQ(ddjvu_page_get_width(turned->page), 480);
        EXPECT_EQ(ddjvu_page_get_height(turned->page), 400);
        EXPECT_TRUE(middleOf(turned->page) == expected);
        // Decoded as noted, the note stays as it was.
        std::string reason;
        ASSERT_TRUE(FailedPages::find(book, 2, reason));
        EXPECT_EQ(reason, note);
        pictures.push_back(expected);
    }
    // Fewer slices, a coarser picture.
    EXPECT_FALSE(pictures[0] == pictures[1]);
}

} // namespace
