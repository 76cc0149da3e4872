/*
 * Draws the library screen into a raster the caller owns and builds the sentences that go on it.
 * Both screens start by painting the whole background, so one raster can serve for picture after
 * picture. Titles, book names and sentences pass through fontText before they are cut or wrapped,
 * because columns are counted as one per character; counts, progress and key lines are ASCII
 * already and are drawn as they come.
 */
#include "shelf/shelf_picture.h"

#include "assets/bitmap_font.h"
#include "shelf/book_search.h"
#include "shelf/shelf_text.h"

using namespace shelf_colours;

namespace {

constexpr int32_t kMargin = 6;
constexpr int32_t kTitleScale = 2;
// The progress bar on a row's second line.
constexpr int32_t kBarLeft = 220;
constexpr int32_t kBarWidth = 84;
constexpr int32_t kBarHeight = 3;

// Only `title` is converted for the font. `right` is placed by its measured width, to end kMargin
// short of the right edge.
void drawTitle(Raster& raster, const std::string& title, const std::string& right)
{
    raster.fillRect(0, 0, raster.width, kShelfTitleHeight, kTitleBar);
    drawBitmapText(raster, kMargin, (kShelfTitleHeight - kFontCapHeight * kTitleScale) / 2, fontText(title),
                   kText, kTitleScale);
    const int32_t rightWidth = bitmapTextWidth(right);
    drawBitmapText(raster, raster.width - kMargin - rightWidth, (kShelfTitleHeight - kFontCapHeight) / 2, right,
                   kQuietText);
}

// The line is neither cut nor wrapped here, so the caller has to keep it within the screen's
// width.
void drawFooter(Raster& raster, const std::string& footer)
{
    drawBitmapText(raster, kMargin, kShelfFooterTop + 4, footer, kQuietText);
}

void drawRow(Raster& raster, const ShelfBook& book, int32_t top, bool highlighted)
{
    // The highlight covers x 2 to 308, three pixels short of the track at 312, and is 21 high in a
    // row of 22, which keeps a line of background between rows.
    if (highlighted)
        raster.fillRect(2, top, kShelfTrackLeft - 5, kShelfRowHeight - 1, kHighlight);
    drawBitmapText(raster, kMargin, top + 3, fitText(fontText(book.name), kShelfNameColumns), kText);
    drawBitmapText(raster, kMargin, top + 12, progressText(book), highlighted ? kText : kQuietText);
    // Without a page count there is nothing to divide by, so such a book gets its text but no bar.
    if (book.read() && book.pageCount > 0) {
        const int32_t barTop = top + 14;
        // Page 12 of 340 fills 84 * 12 / 340 = 2 pixels, rounded down. The product is taken in 64
        // bits because 84 times a large page number can pass the int32_t range.
        const int32_t filled = static_cast<int32_t>(static_cast<int64_t>(kBarWidth) * book.page / book.pageCount);
        raster.fillRect(kBarLeft, barTop, kBarWidth, kBarHeight, kBarEmpty);
        raster.fillRect(kBarLeft, barTop, filled, kBarHeight, kBarFilled);
    }
}

} // namespace

void drawShelf(Raster& raster, const std::string& title, const std::vector<ShelfBook>& books,
               const ListCursor& cursor, const std::string& footer)
{
    raster.fillRect(0, 0, raster.width, raster.height, kBackground);
    drawTitle(raster, title, bookCountText(books.size()));
    const int32_t first = cursor.firstShown();
    for (int32_t i = 0; i < cursor.shownCount(); ++i) {
        const int32_t row = first + i;
        // Rows index `books` without a check, so cursor.count must not exceed books.size().
        drawRow(raster, books[static_cast<size_t>(row)], kShelfListTop + i * kShelfRowHeight, row == cursor.row);
    }
    if (cursor.count > cursor.rowsPerScreen) {
        const ScrollThumb thumb = scrollThumb(cursor, kShelfListHeight, kShelfThumbMinimum);
        raster.fillRect(kShelfTrackLeft, kShelfListTop, kShelfTrackWidth, kShelfListHeight, kTrack);
        raster.fillRect(kShelfTrackLeft, kShelfListTop + thumb.top, kShelfTrackWidth, thumb.height, kThumb);
    }
    drawFooter(raster, footer);
}

void drawSentence(Raster& raster, const std::string& title, const std::string& text, const std::string& footer)
{
    raster.fillRect(0, 0, raster.width, raster.height, kBackground);
    drawTitle(raster, title, "");
    std::vector<std::string> lines = wrapText(fontText(text), kShelfSentenceColumns);
    const int32_t lineStep = kFontLineHeight + 2;
    // 224 - 22 - 8 = 194 pixels are left for text; a line that would fit only in part is not
    // counted.
    const size_t room = static_cast<size_t>((kShelfFooterTop - kShelfListTop - 8) / lineStep);
    if (lines.size() > room) {
        // What does not fit ends in "..." on the last line that does.
        lines.resize(room);
        std::string& last = lines.back();
        const auto columns = static_cast<size_t>(kShelfSentenceColumns);
        // A last line of 49 characters cannot take three more within 51 columns; lengthened past
        // the limit, it is cut by fitText to 48 characters and "...".
        last = last.size() + 3 <= columns ? last + "..." : fitText(last + "....", columns);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        drawBitmapText(raster, kMargin, kShelfListTop + 8 + static_cast<int32_t>(i) * lineStep, lines[i], kText);
    drawFooter(raster, footer);
}

namespace {

// "a", "a and b", "a, b and c".
std::string listedFolders(const std::vector<std::string>& folders)
{
    std::string where;
    // A single folder is both first and last; testing for the first one first keeps " and " away
    // from it.
    for (size_t i = 0; i < folders.size(); ++i)
        where += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
    return where;
}

} // namespace

std::string searchingText(const std::vector<std::string>& folders)
{
    return folders.empty() ? "Looking for DjVu documents..."
                           : "Looking for DjVu documents in " + listedFolders(folders) + "...";
}

std::string emptyShelfText(const std::vector<std::string>& folders, bool withRecentList)
{
    const std::string where = listedFolders(folders);
    // The leading blank lets this follow either of the two sentences below.
    const std::string recent = withRecentList ? " Nor is any book read before still there." : "";
    if (folders.empty())
        return "No DjVu documents: no folder was given to look in." + recent;
    return "No DjVu documents (.djvu) in " + where + ", nor in the folders below, " +
           std::to_string(kSearchDepth) + " levels down." + recent;
}

std::string bookCountText(size_t count)
{
    return std::to_string(count) + (count == 1 ? " book" : " books");
}

std::string keyLine(bool desktopKeys, bool emptyLibrary)
{
    if (emptyLibrary)
        return desktopKeys ? "q: leave" : "Start: leave";
    // The desktop line is 51 characters long, already as many as kShelfSentenceColumns.
    return desktopKeys ? "return: open    page up/down: screenful    q: leave"
                       : "B: open    L/R: screenful    Start: leave";
}
