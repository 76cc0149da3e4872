/*
 * Drives the page view through show, scroll and zoom and checks what each leaves behind: the saved
 * position, the renderer calls and the pixels on the display. The path under test runs from a
 * target to a page and offsets, then through clamping to the saved file, one renderer run and the
 * presented window. Most tests open a reader through the fixture, which also performs the first
 * show, so renderer calls are compared with a count taken beforehand. Tests write the view's
 * fields directly to set up a state, and the next show, scroll or zoom works from those values.
 */
#include <gtest/gtest.h>

#include "app/app_context.h"
#include "document/document.h"
#include "tests/unit/reader_fixture.h"
#include "viewer/page_view.h"

using PageViewTest = ReaderFixture;

TEST(PageViewTargets, ResolveToAPageAndAStartingOffset)
{
    struct Case {
        int32_t target, page, yOffset;
        int32_t expectedPage, expectedY;
    };
    const Case cases[] = {
        {kShowNext, 4, 300, 5, 0},     {kShowPrevious, 4, 300, 3, 99999},
        {kShowCurrent, 4, 300, 4, 300}, {7, 4, 300, 7, 300},
        {0, 4, 300, 0, 300},           {-7, 4, 300, -7, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        int32_t page = c.page;
        int32_t y = c.yOffset;
        resolveShowTarget(c.target, &page, &y);
        EXPECT_EQ(page, c.expectedPage);
        EXPECT_EQ(y, c.expectedY);
    }
}

TEST_F(PageViewTest, ShowBringsEveryValueIntoRangeAndSavesItBeforeRendering)
{
    struct Case {
        const char* name;
        int32_t page, subsample, x, y, target;
        std::vector<int> saved; // page, subsample, x, y
    };
    // Three pages: 1000 x 800, 2000 x 3000, 400 x 200.
    const Case cases[] = {
        {"next at the last page: its top again", 3, 1, 50, 100, kShowNext, {3, 1, 50, 0}},
        {"previous at page 1: its bottom", 1, 1, 0, 0, kShowPrevious, {1, 1, 0, 560}},
        {"target 0 is page 1", 2, 1, 0, 0, 0, {1, 1, 0, 0}},
        {"target -7 is page 1", 2, 1, 0, 0, -7, {1, 1, 0, 0}},
        {"beyond the count is the last page", 1, 1, 0, 0, 99, {3, 1, 0, 0}},
        {"offsets clamped by the page shown", 1, 1, 1600, 2700, 2, {2, 1, 1600, 2700}},
        {"and for a small page", 2, 1, 1600, 2700, 3, {3, 1, 80, 0}},
        {"negative offsets and subsample", 2, -3, -5, -9, kShowCurrent, {2, 1, 0, 0}},
        {"subsample 40 is 12", 2, 40, 0, 5, kShowCurrent, {2, 12, 0, 5}},
        {"next keeps x", 1, 1, 600, 500, kShowNext, {2, 1, 600, 0}},
    };
    // The 320 x 240 window bounds the offsets. Previous at page 1 resolves to page 0 and y 99999,
    // which become page 1 and 800 - 240 = 560. On the 400 x 200 page x stops at 400 - 320 = 80,
    // and y is 0 because the page is shorter than the window.
    openReader({{1000, 800}, {2000, 3000}, {400, 200}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field is set again for each case, since the show of the case before has left its
        // own corrected values here.
        g_view->page = c.page;
        g_view->subsample = c.subsample;
        g_view->xOffset = c.x;
        g_view->yOffset = c.y;
        size_t before = rendererCalls().size();
        g_view->show(c.target);
        EXPECT_EQ(savedPosition(), c.saved);
        EXPECT_EQ(rendererCalls().size(), before + 1);
        // The saved page counts from 1, the document's index from 0.
        EXPECT_EQ(g_document->currentIndex, c.saved[0] - 1);
        ASSERT_NE(g_view->segment, nullptr);
    }
}

TEST_F(PageViewTest, AStartFromAnOutOfRangePositionWritesTheCorrectedOneBack)
{
    // Page 9 becomes 2, subsample 0 becomes 1, x -40 becomes 0 and y 99999 becomes 3000 - 240 =
    // 2760. The log still shows 9, the page as it was read.
    openReader({{1000, 800}, {2000, 3000}}, "9\n0\n-40\n99999\n");
    EXPECT_EQ(savedPosition(), (std::vector<int>{2, 1, 0, 2760}));
    EXPECT_EQ(logLines()[1], "document=" + documentPath + ", pageCount=2, savedPageNo=9");
}

TEST_F(PageViewTest, AFirstStartCreatesThePositionFileWithTheDefaults)
{
    // With no saved lines given, the fixture writes no position file, so the one read below comes
    // from the viewer.
    openReader({{1000, 800}});
    EXPECT_EQ(readFile(documentPath + ".save"), "1\n1\n0\n0\n");
}

TEST_F(PageViewTest, ScrollsThatDoNotMoveRenderNothing)
{
    openReader({{1000, 800}, {300, 200}});
    size_t before = rendererCalls().size();
    EXPECT_FALSE(g_view->scrollUp(230));
    g_view->scrollLeft(310);
    EXPECT_EQ(rendererCalls().size(), before);

    // A scroll that is cut short still counts as a move: 100 - 230 stops at 0, returns true and
    // renders once.
    g_view->yOffset = 100;
    EXPECT_TRUE(g_view->scrollUp(230));
    EXPECT_EQ(g_view->yOffset, 0);
    EXPECT_EQ(rendererCalls().size(), before + 1);

    // A page no larger than the window cannot scroll at all.
    g_view->show(2);
    before = rendererCalls().size();
    EXPECT_FALSE(g_view->scrollDown(230));
    EXPECT_FALSE(g_view->scrollUp(230));
    g_view->scrollRight(310);
    g_view->scrollLeft(310);
    EXPECT_EQ(g_view->xOffset, 0);
    EXPECT_EQ(rendererCalls().size(), before);
}

TEST_F(PageViewTest, ZoomAtItsLimitsStillShowsThePageAgain)
{
    openReader({{1000, 800}});
    size_t before = rendererCalls().size();
    g_view->zoomIn();
    EXPECT_EQ(g_view->subsample, 1);
    EXPECT_EQ(rendererCalls().size(), before + 1);
    // The limits are 1 and 12. A zoom beyond them changes nothing but must still render once.
    g_view->subsample = 12;
    g_view->zoomOut();
    EXPECT_EQ(g_view->subsample, 12);
    EXPECT_EQ(rendererCalls().size(), before + 2);
    EXPECT_EQ(savedPosition(), (std::vector<int>{1, 12, 0, 0}));
}

TEST_F(PageViewTest, ZoomingOutKeepsTheOffsetsClampedToTheNewSize)
{
    // At subsample 1 the largest y is 960 - 240 = 720, so 700 is kept. At 2 the page is 480 high
    // and y drops to 480 - 240 = 240, the bottom, which the renderer's segment states as 0 because
    // it counts from the lower edge.
    openReader({{990, 960}}, "1\n1\n0\n700\n");
    EXPECT_EQ(g_view->yOffset, 700);
    g_view->zoomOut();
    EXPECT_EQ(g_view->subsample, 2);
    EXPECT_EQ(g_view->scaledWidth, 495);
    EXPECT_EQ(g_view->scaledHeight, 480);
    EXPECT_EQ(g_view->yOffset, 240);
    EXPECT_EQ(lastLine(rendererCalls()), "-format=gp2x|-page=1|-segment=320x240+0+0|-subsample=2|" +
                                          documentPath);
}

TEST_F(PageViewTest, APageTurnOntoALargerPageCanScrollAllOfIt)
{
    // A small first page must not bound the offsets of the large second one.
    openReader({{400, 300}, {3000, 4000}});
    g_view->show(2);
    EXPECT_EQ(g_view->scaledWidth, 3000);
    EXPECT_EQ(g_view->scaledHeight, 4000);
    EXPECT_TRUE(g_view->scrollDown(230));
    EXPECT_EQ(g_view->yOffset, 230);
    g_view->scrollRight(310);
    EXPECT_EQ(g_view->xOffset, 310);
    // The vertical offset is counted from the bottom: 4000 - 240 - 230 = 3530.
    EXPECT_EQ(lastLine(rendererCalls()), "-format=gp2x|-page=2|-segment=320x240+310+3530|-subsample=1|" +
                                          documentPath);
}

TEST_F(PageViewTest, ThePresentedWindowIsTheRenderedOneCentredOnBlack)
{
    // 400 x 200 at subsample 2 is a 200 x 100 window, centred at (60, 70).
    openReader({{400, 200}}, "1\n2\n0\n0\n");
    // The fake renderer's pixels hold the column in the high byte and the row from the bottom in
    // the low byte, so a flipped or shifted picture shows up as a wrong number.
    EXPECT_EQ(displayPixel(0, 0), 0u);
    EXPECT_EQ(displayPixel(59, 70), 0u);
    EXPECT_EQ(displayPixel(60, 70), (0u << 8) | 99u);   // top-left: row 99 from the bottom
    EXPECT_EQ(displayPixel(259, 169), (199u << 8) | 0u); // bottom-right
    EXPECT_EQ(displayPixel(260, 169), 0u);
    EXPECT_EQ(displayPixel(60, 170), 0u);
}
