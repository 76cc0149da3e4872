// The library screen's pure parts: the font's text, the highlighted row and
// the screenfuls, the buttons, and the picture drawn from them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/button_table.h"
#include "display/screen_geometry.h"
#include "shelf/list_cursor.h"
#include "shelf/shelf_buttons.h"
#include "shelf/shelf_picture.h"
#include "shelf/shelf_text.h"

namespace {

bool sameColour(Colour a, Colour b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The names are plain numbers, short enough never to be cut. The fourth value alternates between 5
// and 0, so neighbouring rows differ.
std::vector<ShelfBook> booksNamed(int count)
{
    std::vector<ShelfBook> books;
    for (int i = 0; i < count; ++i)
        books.push_back({"/books/" + std::to_string(i) + ".djvu", std::to_string(i), 10, i % 2 == 0 ? 5 : 0, 0});
    return books;
}

// Rows of the list whose left edge shows the highlight.
std::vector<int> highlightedRows(const Raster& raster)
{
    std::vector<int> rows;
    for (int i = 0; i < kShelfRowsPerScreen; ++i) {
        // One pixel stands for the row, near the left edge and one below the row's top, so the
        // highlight has to reach that far.
        if (sameColour(raster.pixel(3, kShelfListTop + i * kShelfRowHeight + 1), shelf_colours::kHighlight))
            rows.push_back(i);
    }
    return rows;
}

// The scroll indicator's thumb: its first and last pixel rows, {-1, -1} when none.
std::pair<int, int> thumbRows(const Raster& raster)
{
    int first = -1, last = -1;
    // Walks one column inside the track from top to bottom: the first match sets both ends, and
    // later ones move only the last. The rows are counted from the top of the screen, not of the
    // track.
    for (int y = 0; y < raster.height; ++y) {
        if (sameColour(raster.pixel(kShelfTrackLeft + 1, y), shelf_colours::kThumb)) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return {first, last};
}

} // namespace

TEST(ShelfText, NamesAreDrawnInTheFontsLetters)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain name 1.djvu", "plain name 1.djvu"},
        {"\xC4\x8C" "echov \xE2\x80\x93 Stories", "Cechov - Stories"},
        {"Stra\xC3\x9F" "e \xC3\xA0 la fran\xC3\xA7" "aise", "Strase a la francaise"},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "Lodz"},
        {"\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0", "?????"},
        {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x98too\xE2\x80\x99", "\"quoted\" 'too'"},
        {"\xF0\x9F\x93\x9A books", "? books"},
        {"latin-1 caf\xE9", "latin-1 caf?"},
        {"cut \xE2\x80", "cut ??"},
        {"tab\there", "tab?here"},
    };
    for (const auto& [utf8, shown] : cases)
        EXPECT_EQ(fontText(utf8), shown) << utf8;
}

TEST(ShelfText, LongNamesAreCutWithAnEllipsis)
{
    EXPECT_EQ(fitText("short", 10), "short");
    EXPECT_EQ(fitText("exactly ten", 11), "exactly ten");
    // The dots count towards the width: seven characters and three dots make 10. In the next case
    // two columns have no room for dots, so the text is simply cut.
    EXPECT_EQ(fitText("a much longer name", 10), "a much ...");
    EXPECT_EQ(fitText("abcdef", 2), "ab");
}

TEST(ShelfText, SentencesWrapBetweenWordsAndLongWordsBreak)
{
    struct Case {
        std::string text;
        size_t columns;
        std::vector<std::string> lines;
    };
    // Runs of blanks shrink to one between words and vanish at the ends of lines. A word longer
    // than a line starts on a line of its own and is broken at the full width: with 8 columns the
    // path gives "/a/very/", "long/pat" and "h/name". "now" then moves on, since "h/name now"
    // would take 10. Empty text gives no lines, not one empty line.
    const Case cases[] = {
        {"", 10, {}},
        {"one two three", 20, {"one two three"}},
        {"one two three", 7, {"one two", "three"}},
        {"one  two   three  ", 8, {"one two", "three"}},
        {"abcdefghij", 10, {"abcdefghij"}},
        {"in /a/very/long/path/name now", 8, {"in", "/a/very/", "long/pat", "h/name", "now"}},
        {"exactly eight", 7, {"exactly", "eight"}},
        {"a b", 1, {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapText(c.text, c.columns), c.lines) << c.text << " in " << c.columns;
    // A word far longer than the screen is wide must still break within the width that the
    // screen's sentences use.
    for (const std::string& line : wrapText(std::string(500, 'x') + " y", kShelfSentenceColumns))
        EXPECT_LE(line.size(), static_cast<size_t>(kShelfSentenceColumns));
}

TEST(ShelfList, TheHighlightStopsAtTheEndsAndTheScreenfulFollowsIt)
{
    struct Case {
        int count;
        int row;
        int moved;
        int rowAfter;
        int firstShown;
        int shownCount;
    };
    // Screenfuls are fixed blocks of nine rows, not a window that slides with the cursor. From row
    // 12 of 20, moving 9 aims at 21 and stops at 19; its block starts at 18 and holds the last 2
    // rows. In an empty list the row stays 0 and nothing is shown.
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0},    {0, 0, -9, 0, 0, 0},   {1, 0, 1, 0, 0, 1},     {5, 0, -1, 0, 0, 5},
        {5, 4, 1, 4, 0, 5},    {20, 8, 1, 9, 9, 9},   {20, 9, -1, 8, 0, 9},   {20, 3, 9, 12, 9, 9},
        {20, 12, 9, 19, 18, 2}, {20, 19, -9, 10, 9, 9}, {20, 2, -9, 0, 0, 9},   {9, 0, 9, 8, 0, 9},
        {10, 0, 9, 9, 9, 1},
    };
    for (const Case& c : cases) {
        ListCursor cursor{c.row, c.count, 9};
        cursor.move(c.moved);
        EXPECT_EQ(cursor.row, c.rowAfter) << c.count << " rows, " << c.row << " moved " << c.moved;
        EXPECT_EQ(cursor.firstShown(), c.firstShown);
        EXPECT_EQ(cursor.shownCount(), c.shownCount);
    }
}

TEST(ShelfList, TheScrollThumbSpansTheTrackInProportion)
{
    // One screen or less fills the track.
    EXPECT_EQ(scrollThumb(ListCursor{3, 9, 9}, 198, 8).height, 198);
    // Three screenfuls: a third of the track, at the top, the middle and the foot.
    const ScrollThumb top = scrollThumb(ListCursor{0, 27, 9}, 198, 8);
    // Row 10 lies in the second block, which starts at row 9, so the thumb begins at 198 * 9 / 27
    // = 66. It moves by screenfuls, not by single rows.
    const ScrollThumb middle = scrollThumb(ListCursor{10, 27, 9}, 198, 8);
    const ScrollThumb foot = scrollThumb(ListCursor{26, 27, 9}, 198, 8);
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.height, 66);
    EXPECT_EQ(middle.top, 66);
    EXPECT_EQ(foot.top + foot.height, 198);
    // A long list keeps a thumb that can be seen, and it still ends at the foot.
    const ScrollThumb many = scrollThumb(ListCursor{1999, 2000, 9}, 198, 8);
    // In proportion the thumb would be 198 * 9 / 2000, less than one pixel, so the minimum of 8
    // applies. The top has to allow for the taller thumb, or it would run past the end of the
    // track.
    EXPECT_EQ(many.height, 8);
    EXPECT_EQ(many.top + many.height, 198);
}

TEST(ShelfButtons, EachRowIsTheReadersButtonOfThatNumber)
{
    const std::pair<int, const char*> names[] = {
        {0, "Up"}, {1, "Up-Left"}, {2, "Left"}, {3, "Down-Left"}, {4, "Down"}, {5, "Down-Right"},
        {6, "Right"}, {7, "Up-Right"}, {8, "Start"}, {10, "L"}, {11, "R"}, {13, "B"}, {14, "X"},
    };
    // This table is indexed by the button's number, whereas kShelfButtons is in the order of its
    // rows. Its "button" is the name, while in kShelfButtons "button" is the number.
    constexpr auto texts = buttonTexts();
    // The sizes must agree before the loop, which indexes both lists by the same i.
    ASSERT_EQ(sizeof(kShelfButtons) / sizeof(kShelfButtons[0]), sizeof(names) / sizeof(names[0]));
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
        EXPECT_EQ(kShelfButtons[i].button, names[i].first);
        EXPECT_STREQ(texts[static_cast<size_t>(names[i].first)].button, names[i].second);
    }
}

TEST(ShelfButtons, PressesMoveChooseAndLeave)
{
    struct Case {
        int count;
        int row;
        int button;
        int rowAfter;
        ShelfOutcome outcome;
    };
    // Down and Down-Right go one row on, Up and Up-Right one back; R and Right go a screenful of 9
    // on, and L one back, with the same stop at the ends, so 15 becomes 19. B chooses, Start and X
    // leave. Numbers without a meaning here, even 99, change nothing. In an empty list B has no
    // book to choose and stays, but Start still leaves.
    const Case cases[] = {
        {20, 0, 4, 1, ShelfOutcome::Stay},    {20, 1, 0, 0, ShelfOutcome::Stay},
        {20, 0, 0, 0, ShelfOutcome::Stay},    {20, 0, 5, 1, ShelfOutcome::Stay},
        {20, 5, 7, 4, ShelfOutcome::Stay},    {20, 2, 11, 11, ShelfOutcome::Stay},
        {20, 11, 10, 2, ShelfOutcome::Stay},  {20, 2, 6, 11, ShelfOutcome::Stay},
        {20, 15, 11, 19, ShelfOutcome::Stay}, {20, 7, 13, 7, ShelfOutcome::Choose},
        {20, 7, 8, 7, ShelfOutcome::Leave},   {20, 7, 14, 7, ShelfOutcome::Leave},
        {20, 7, 12, 7, ShelfOutcome::Stay},   {20, 7, 9, 7, ShelfOutcome::Stay},
        {20, 7, 16, 7, ShelfOutcome::Stay},   {20, 7, 99, 7, ShelfOutcome::Stay},
        {0, 0, 13, 0, ShelfOutcome::Stay},    {0, 0, 8, 0, ShelfOutcome::Leave},
    };
    for (const Case& c : cases) {
        ListCursor cursor{c.row, c.count, kShelfRowsPerScreen};
        EXPECT_EQ(pressShelfButton(&cursor, c.button), c.outcome) << "button " << c.button << " on row " << c.row;
        EXPECT_EQ(cursor.row, c.rowAfter) << "button " << c.button << " on row " << c.row;
    }
}

TEST(ShelfPicture, TheHighlightAndTheScrollIndicatorFollowTheCursor)
{
    struct Case {
        int count;
        int row;
        int highlighted; // on the screen
        bool indicator;
    };
    // The highlight is counted from the top of the screen: row 10 of 30 is the second row of its
    // block, so 1, and row 29 is 29 - 27 = 2. Nine books just fill a screen and need no indicator.
    const Case cases[] = {{3, 0, 0, false}, {3, 2, 2, false}, {9, 8, 8, false}, {30, 0, 0, true},
                          {30, 10, 1, true}, {30, 29, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " books, row " + std::to_string(c.row));
        const std::vector<ShelfBook> books = booksNamed(c.count);
        Raster raster(kScreenWidth, kScreenHeight, {0, 0, 0});
        drawShelf(raster, "Library", books, ListCursor{c.row, c.count, kShelfRowsPerScreen}, "keys");
        // Comparing with a list of one row also catches a second highlight.
        EXPECT_EQ(highlightedRows(raster), std::vector<int>{c.highlighted});
        const auto [first, last] = thumbRows(raster);
        // When all the books fit, no thumb may be drawn at all, although scrollThumb itself would
        // give one that fills the track.
        if (!c.indicator) {
            EXPECT_EQ(first, -1);
            continue;
        }
        const ScrollThumb thumb = scrollThumb(ListCursor{c.row, c.count, kShelfRowsPerScreen}, kShelfListHeight,
                                              kShelfThumbMinimum);
        // The thumb's top is measured from the start of the track, so the list's top is added to
        // get a row of the screen. The last row is inclusive, hence the 1 taken off.
        EXPECT_EQ(first, kShelfListTop + thumb.top);
        EXPECT_EQ(last, kShelfListTop + thumb.top + thumb.height - 1);
    }
}

TEST(ShelfPicture, TextLandsOnTheScreen)
{
    // Ink in the title line, on each shown row and at the foot; none below
    // the last row of a short list.
    const std::vector<ShelfBook> books = booksNamed(2);
    Raster raster(kScreenWidth, kScreenHeight, {0, 0, 0});
    drawShelf(raster, "Library", books, ListCursor{0, 2, kShelfRowsPerScreen}, "keys");
    // Counts the pixels between two heights that are neither the given background nor the
    // highlight. The highlight is left out because otherwise its bar alone would pass for text on
    // the first row.
    auto inkBetween = [&raster](int top, int bottom, Colour background) {
        int ink = 0;
        for (int y = top; y < bottom; ++y) {
            // Stops short of the track, so that nothing drawn there is taken for text.
            for (int x = 0; x < kShelfTrackLeft - 6; ++x)
                ink += !sameColour(raster.pixel(x, y), background) && !sameColour(raster.pixel(x, y), shelf_colours::kHighlight);
        }
        return ink;
    };
    EXPECT_GT(inkBetween(0, kShelfTitleHeight, shelf_colours::kTitleBar), 0);
    EXPECT_GT(inkBetween(kShelfListTop, kShelfListTop + kShelfRowHeight, shelf_colours::kBackground), 0);
    EXPECT_GT(inkBetween(kShelfListTop + kShelfRowHeight, kShelfListTop + 2 * kShelfRowHeight,
                         shelf_colours::kBackground), 0);
    // With two books, everything from the third row down to the footer must stay plain background.
    EXPECT_EQ(inkBetween(kShelfListTop + 2 * kShelfRowHeight, kShelfFooterTop, shelf_colours::kBackground), 0);
    EXPECT_GT(inkBetween(kShelfFooterTop, kScreenHeight, shelf_colours::kBackground), 0);

    Raster sentence(kScreenWidth, kScreenHeight, {0, 0, 0});
    drawSentence(sentence, "Library", emptyShelfText({"/mnt/sd/documents"}, false), "Start: leave");
    EXPECT_GT(inkBetween(kShelfListTop, kShelfFooterTop, shelf_colours::kBackground), 0);
}
