#include <gtest/gtest.h>

#include <SDL.h>
#include <set>
#include <string>

#include "app/app_context.h"
#include "app/button_table.h"
#include "display/screen.h"
#include "document/document.h"
#include "tests/unit/reader_fixture.h"
#include "viewer/page_picker.h"
#include "viewer/page_view.h"

TEST(ButtonTable, NumbersPastTheTableDoNothing)
{
    // Numbers on either side of the table give a binding with a null handler instead of an access
    // outside kBindings; 18 is the first number past the last row.
    EXPECT_EQ(bindingForButton(-1).handler, nullptr);
    EXPECT_EQ(bindingForButton(18).handler, nullptr);
    EXPECT_EQ(bindingForButton(255).handler, nullptr);
    EXPECT_EQ(kButtonCount, 18);
}

TEST(ButtonTable, EveryButtonIsNamedOnceAndHasAnAccountExactlyWhenItDoesSomething)
{
    std::set<std::string> names;
    for (int32_t button = 0; button < kButtonCount; ++button) {
        const Binding& row = kBindings[button];
        SCOPED_TRACE(testing::Message() << "button " << button);
        ASSERT_NE(row.button, nullptr);
        // insert() reports false in `second` for a name already in the set, so a duplicate name
        // fails here.
        EXPECT_TRUE(names.insert(row.button).second) << row.button;
        // Both are set or both are null: an account without a handler, or a handler without an
        // account, is an error in the table.
        EXPECT_EQ(row.action != nullptr, row.handler != nullptr);
        if (row.handler == nullptr) {
            EXPECT_EQ(row.step, Step::None);
        }
    }
}

namespace {

// What the reader looks like after a press, starting from page 1 of three
// 1000 x 1000 pages at subsample 1 with the window at (100, 300).
struct Outcome {
    // The picker fields are compared just for rows that start or end in Picker mode; in the other
    // rows their 1 and 3 are placeholders.
    int32_t mode;
    int32_t page, subsample, x, y;
    int32_t pickerValue, pickerCursor;
    int32_t fineScroll;
    bool rendered;
};

// One row of the table: the state reset() prepares for `mode`, the button pressed in it, and what
// must be found afterwards.
struct Press {
    int button;
    int32_t mode;
    Outcome expected;
};

// The reader is opened once per test and shared by all rows, so each row has to start with reset()
// or it would inherit what the last press changed.
class ButtonPressTest : public ReaderFixture {
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        // With a 320 x 240 window, a 1000 x 1000 page at subsample 1 can be scrolled down to 1000
        // - 240 = 760.
        openReader({{1000, 1000}, {1000, 1000}, {1000, 1000}});
    }

    // The start of every row: a page shown in Page mode, then (for Picker
    // rows) the picker at 0002 with the cursor on the units.
    void reset(int32_t mode)
    {
        g_app->mode = Page;
        g_view->page = 1;
        g_view->subsample = 1;
        g_view->xOffset = 100;
        g_view->yOffset = 300;
        // This renders too, so renderer calls have to be counted after reset(), not before it.
        g_view->show(kShowCurrent);
        // Button 15 changes these three together; without restoring them, the rows after it would
        // scroll by 10.
        g_screen->fineScroll = 0;
        g_screen->vStep = 230;
        g_screen->hStep = 310;
        if (mode == Picker) {
            g_app->mode = Picker;
            g_picker->set(2);
            g_picker->cursor = 3;
        }
    }
};

} // namespace

TEST_F(ButtonPressTest, EveryButtonReachesItsHandlerInBothModes)
{
    const int32_t P = Page;
    const int32_t K = Picker;
    // Offsets stop at the page edges: button 2 takes x from 100 to 0, not to -210. Button 17
    // halves the page to 500 x 500, so y falls from 300 to the new limit 500 - 240 = 260, while x
    // may stay at 100. Button 8 has no row because it ends the program; it has its own test below.
    // Number 18 stands for a press past the table.
    const Press presses[] = {
        // Page mode: the directions scroll by 230 and 310, diagonals vertically only.
        {0, P, {P, 1, 1, 100, 70, 1, 3, 0, true}},
        {1, P, {P, 1, 1, 100, 70, 1, 3, 0, true}},
        {2, P, {P, 1, 1, 0, 300, 1, 3, 0, true}},
        {3, P, {P, 1, 1, 100, 530, 1, 3, 0, true}},
        {4, P, {P, 1, 1, 100, 530, 1, 3, 0, true}},
        {5, P, {P, 1, 1, 100, 530, 1, 3, 0, true}},
        {6, P, {P, 1, 1, 410, 300, 1, 3, 0, true}},
        {7, P, {P, 1, 1, 100, 70, 1, 3, 0, true}},
        {9, P, {P, 1, 1, 100, 300, 1, 3, 0, false}},
        {10, P, {P, 1, 1, 100, 70, 1, 3, 0, true}},
        {11, P, {P, 1, 1, 100, 530, 1, 3, 0, true}},
        {12, P, {P, 1, 1, 100, 300, 1, 3, 0, false}},
        {13, P, {K, 1, 1, 100, 300, 1, 3, 0, false}},
        {14, P, {P, 1, 1, 100, 300, 1, 3, 0, false}},
        {15, P, {P, 1, 1, 100, 300, 1, 3, 1, false}},
        // Zooming in at subsample 1 still shows the page again.
        {16, P, {P, 1, 1, 100, 300, 1, 3, 0, true}},
        {17, P, {P, 1, 2, 100, 260, 1, 3, 0, true}},
        {18, P, {P, 1, 1, 100, 300, 1, 3, 0, false}},
        // Picker mode: the directions edit the picker, B jumps, X goes back.
        {0, K, {K, 1, 1, 100, 300, 3, 3, 0, false}},
        {1, K, {K, 1, 1, 100, 300, 3, 3, 0, false}},
        {2, K, {K, 1, 1, 100, 300, 2, 2, 0, false}},
        {3, K, {K, 1, 1, 100, 300, 1, 3, 0, false}},
        {4, K, {K, 1, 1, 100, 300, 1, 3, 0, false}},
        {5, K, {K, 1, 1, 100, 300, 1, 3, 0, false}},
        {6, K, {K, 1, 1, 100, 300, 2, 3, 0, false}},
        {7, K, {K, 1, 1, 100, 300, 3, 3, 0, false}},
        {9, K, {K, 1, 1, 100, 300, 2, 3, 0, false}},
        {10, K, {K, 1, 1, 100, 300, 2, 3, 0, false}},
        {11, K, {K, 1, 1, 100, 300, 2, 3, 0, false}},
        {12, K, {K, 1, 1, 100, 300, 2, 3, 0, false}},
        {13, K, {P, 2, 1, 100, 300, 2, 3, 0, true}},
        {14, K, {P, 1, 1, 100, 300, 2, 3, 0, true}},
        {15, K, {K, 1, 1, 100, 300, 2, 3, 1, false}},
        {16, K, {K, 1, 1, 100, 300, 2, 3, 0, false}},
        {17, K, {K, 1, 1, 100, 300, 2, 3, 0, false}},
        {18, K, {K, 1, 1, 100, 300, 2, 3, 0, false}},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(testing::Message() << "button " << press.button << " in "
                                        << (press.mode == Page ? "Page" : "Picker") << " mode");
        reset(press.mode);
        size_t rendersBefore = rendererCalls().size();
        pressButton(press.button);
        const Outcome& e = press.expected;
        EXPECT_EQ(g_app->mode, e.mode);
        EXPECT_EQ(g_view->page, e.page);
        EXPECT_EQ(g_view->subsample, e.subsample);
        EXPECT_EQ(g_view->xOffset, e.x);
        EXPECT_EQ(g_view->yOffset, e.y);
        if (press.mode == Picker || e.mode == Picker) {
            EXPECT_EQ(g_picker->value(), e.pickerValue);
            EXPECT_EQ(g_picker->cursor, e.pickerCursor);
        }
        EXPECT_EQ(g_screen->fineScroll, e.fineScroll);
        // Any number of new calls counts as rendered; tests that need exactly one compare the
        // count itself.
        EXPECT_EQ(rendererCalls().size() > rendersBefore, e.rendered);
        if (e.rendered) {
            // Showing a page also stores the position, in the order page, subsample, x, y. Rows
            // without a render skip this check.
            EXPECT_EQ(savedPosition(), (std::vector<int>{e.page, e.subsample, e.x, e.y}));
        }
    }
}

TEST_F(ButtonPressTest, FineScrollMovesByTenWhileLAndRStillMoveBy230)
{
    reset(Page);
    pressButton(15);
    EXPECT_EQ(g_screen->vStep, 10);
    EXPECT_EQ(g_screen->hStep, 10);
    // Directions use the step fields: 300 + 10 = 310 down and, with the next press, 100 + 10 = 110
    // to the right.
    pressButton(4);
    EXPECT_EQ(g_view->yOffset, 310);
    pressButton(6);
    EXPECT_EQ(g_view->xOffset, 110);
    // Button 11 ignores vStep and still adds 230: 310 + 230 = 540. Button 10 takes the same amount
    // off again.
    pressButton(11);
    EXPECT_EQ(g_view->yOffset, 540);
    pressButton(10);
    EXPECT_EQ(g_view->yOffset, 310);
    pressButton(15);
    EXPECT_EQ(g_screen->vStep, 230);
    EXPECT_EQ(g_screen->hStep, 310);
}

TEST_F(ButtonPressTest, FineScrollToggledInThePickerHoldsBackInPageMode)
{
    reset(Picker);
    pressButton(15);
    // Button 14 leaves the picker without touching the step, which is kept in g_screen, so the
    // next press moves from 300 to 310.
    pressButton(14);
    pressButton(4);
    EXPECT_EQ(g_view->yOffset, 310);
}

TEST_F(ButtonPressTest, LAndRTurnPagesAtThePageEdges)
{
    reset(Page);
    // The lowest offset of a 1000 high page, so the next press down has nowhere to scroll.
    g_view->yOffset = 760;
    pressButton(11); // at the bottom: next page, from its top
    EXPECT_EQ(g_view->page, 2);
    EXPECT_EQ(g_view->yOffset, 0);
    EXPECT_EQ(g_view->xOffset, 100);
    pressButton(10); // at the top: previous page, at its bottom
    EXPECT_EQ(g_view->page, 1);
    EXPECT_EQ(g_view->yOffset, 760);

    g_view->yOffset = 0;
    size_t before = rendererCalls().size();
    pressButton(10); // at the top of page 1: page 1 again, at its bottom
    EXPECT_EQ(g_view->page, 1);
    EXPECT_EQ(g_view->yOffset, 760);
    // There is no page 0 to turn to, yet the jump from 0 to 760 must cost one render, not two.
    EXPECT_EQ(rendererCalls().size(), before + 1);
}

TEST_F(ButtonPressTest, BThenBWithoutAnEditShowsTheSamePageAnew)
{
    reset(Page);
    g_view->page = 3;
    g_view->show(kShowCurrent);
    size_t before = rendererCalls().size();
    pressButton(13);
    // Opening the picker loads the number of the page on view and draws no page, so the render
    // count stays put until the second press.
    EXPECT_EQ(g_picker->value(), 3);
    EXPECT_EQ(rendererCalls().size(), before);
    pressButton(13);
    EXPECT_EQ(g_app->mode, Page);
    EXPECT_EQ(g_view->page, 3);
    EXPECT_EQ(rendererCalls().size(), before + 1);
}

TEST_F(ButtonPressTest, StartLogsQuitAndLeaves)
{
    reset(Page);
    EXPECT_LEAVES_TO_MENU(dir, pressButton(8));
    EXPECT_EQ(lastLine(logLines()), "quit");
    EXPECT_TRUE(fileExists(menuRecordPath(dir)));
}

TEST_F(ButtonPressTest, TheLoopActsOnKeysAndLeavesOnAQuitEventWithoutALogLine)
{
    reset(Page);
    auto pushKey = [](SDLKey key, Uint8 type) {
        SDL_Event event = {};
        event.type = type;
        // SDL_Event is a union, so this is the same field as event.type.
        event.key.type = type;
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    };
    auto pushButton = [](Uint8 button) {
        SDL_Event event = {};
        event.type = SDL_JOYBUTTONDOWN;
        event.jbutton.button = button;
        SDL_PushEvent(&event);
    };
    pushKey(SDLK_DOWN, SDL_KEYDOWN);
    pushKey(SDLK_DOWN, SDL_KEYUP); // a release does nothing
    pushButton(6);
    pushButton(200); // past the table
    // Queued last, so the loop handles the presses before it and then ends; without it the loop
    // would go on waiting for events.
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_LEAVES_TO_MENU(dir, g_screen->runInputLoop());
    // The loop ran in a child process, so g_view here is unchanged and the saved file has to tell:
    // x is 100 + 310 = 410 from button 6, y is 300 + 230 = 530 from a single Down. A release taken
    // for a press would have given 760.
    EXPECT_EQ(savedPosition(), (std::vector<int>{1, 1, 410, 530}));
    EXPECT_NE(lastLine(logLines()), "quit");
    EXPECT_TRUE(fileExists(menuRecordPath(dir)));
}

namespace {

// The picker's own keys on a document of 150 pages: each as the presses of
// the picker's buttons that would do the same.
class PickerKeyTest : public ReaderFixture {
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        openReader(std::vector<std::pair<int, int>>(150, {400, 1000}));
    }
};

} // namespace

TEST_F(PickerKeyTest, ADigitSetsTheDigitAtTheCursorAsFarAsTheRangeAllowsAndMovesRight)
{
    struct Case {
        int start, cursor;
        SDLKey key;
        int value, cursorAfter;
    };
    const Case cases[] = {
        {2, 3, SDLK_5, 5, 3},     // the units, and the cursor stays at the end
        {2, 0, SDLK_0, 2, 1},     // the digit it already is: only the cursor moves
        {2, 1, SDLK_1, 102, 2},   // up once
        {122, 2, SDLK_0, 102, 3}, // down twice
        {120, 0, SDLK_9, 120, 1}, // 1120 is past the last page: the digit stays
        {120, 2, SDLK_9, 150, 3}, // 130 to 150; 160 would leave the range
        {100, 1, SDLK_0, 100, 2}, // 0000 is no page
        {123, 3, SDLK_HOME, 123, 0},
        {123, 1, SDLK_END, 123, 3},
        {123, 2, SDLK_a, 123, 2}, // not a picker key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " on " << c.start << " at " << c.cursor);
        g_app->mode = Picker;
        g_picker->set(c.start);
        g_picker->cursor = c.cursor;
        const size_t renders = rendererCalls().size();
        typePickerKey(c.key);
        EXPECT_EQ(g_app->mode, Picker);
        EXPECT_EQ(g_picker->value(), c.value);
        EXPECT_EQ(g_picker->cursor, c.cursorAfter);
        EXPECT_EQ(rendererCalls().size(), renders);
    }
}

TEST_F(PickerKeyTest, ThePickersKeysDoNothingInAPage)
{
    g_view->show(kShowCurrent);
    const size_t renders = rendererCalls().size();
    const std::vector<int> position = savedPosition();
    for (SDLKey key : {SDLK_1, SDLK_9, SDLK_HOME, SDLK_END}) {
        typePickerKey(key);
        EXPECT_EQ(g_app->mode, Page);
    }
    EXPECT_EQ(rendererCalls().size(), renders);
    EXPECT_EQ(savedPosition(), position);
}

// Through the input loop: B, then 1 2 0 typed from the thousands, B: page 120.
// F1 then shows the help, and the Down after it only puts the help away.
TEST_F(PickerKeyTest, TheLoopTypesDigitsAndTheHelpTakesTheNextKey)
{
    auto pushKey = [](SDLKey key, SDLMod modifiers = KMOD_NONE) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    };
    for (SDLKey key : {SDLK_b, SDLK_HOME, SDLK_0, SDLK_1, SDLK_2, SDLK_0, SDLK_b})
        pushKey(key);
    pushKey(SDLK_F1);
    pushKey(SDLK_DOWN); // puts the help away
    pushKey(SDLK_SLASH, KMOD_LSHIFT);
    pushKey(SDLK_q); // puts it away too, without quitting
    pushKey(SDLK_DOWN);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_LEAVES_TO_MENU(dir, {
        g_screen->runInputLoop();
    });
    // Death tests run in a child: the position file tells what it did.
    const std::vector<int> position = savedPosition();
    ASSERT_EQ(position.size(), 4u);
    EXPECT_EQ(position[0], 120);
    EXPECT_EQ(position[3], 230) << "one Down scrolled, not two";
    EXPECT_NE(lastLine(logLines()), "quit");
}
