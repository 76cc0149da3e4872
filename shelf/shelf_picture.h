#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/raster.h"
#include "shelf/list_cursor.h"
#include "shelf/shelf_book.h"

// The library screen's 320 x 240 picture, drawn in memory (assets/raster.h)
// with the small font; the SDL side only shows it. A title line, a screenful
// of two-line rows (the book's name; how far the reader got, with a bar),
// the highlighted row in colour, a scroll indicator at the right edge when
// the list is longer than a screen, and a line naming the keys at the foot.

// The title line's words, and the window's name on a desktop.
constexpr const char* kShelfTitle = "Library";

constexpr int32_t kShelfTitleHeight = 20;
constexpr int32_t kShelfRowHeight = 22;
constexpr int32_t kShelfRowsPerScreen = 9;
constexpr int32_t kShelfListTop = kShelfTitleHeight + 2;
constexpr int32_t kShelfListHeight = kShelfRowHeight * kShelfRowsPerScreen; // 198
constexpr int32_t kShelfFooterTop = kShelfListTop + kShelfListHeight + 4;   // 224
// The scroll indicator's track, right of the rows.
constexpr int32_t kShelfTrackLeft = 312;
constexpr int32_t kShelfTrackWidth = 4;
constexpr int32_t kShelfThumbMinimum = 8;
// What the rows leave to text: the name's and the sentence's columns.
constexpr int32_t kShelfNameColumns = 50;
constexpr int32_t kShelfSentenceColumns = 51;

namespace shelf_colours {
constexpr Colour kBackground = {16, 20, 28};
constexpr Colour kTitleBar = {44, 58, 84};
constexpr Colour kHighlight = {58, 98, 158};
constexpr Colour kText = {236, 238, 242};
constexpr Colour kQuietText = {150, 160, 176};
constexpr Colour kTrack = {40, 46, 58};
constexpr Colour kThumb = {150, 170, 200};
constexpr Colour kBarEmpty = {52, 60, 76};
constexpr Colour kBarFilled = {120, 190, 120};
} // namespace shelf_colours

// The whole list screen: `title` on the title line, the screenful of `books`
// that holds the cursor's row, `footer` at the foot.
void drawShelf(Raster& raster, const std::string& title, const std::vector<ShelfBook>& books,
               const ListCursor& cursor, const std::string& footer);

// A screen of one sentence, wrapped to fit, under `title`.
void drawSentence(Raster& raster, const std::string& title, const std::string& text,
                  const std::string& footer);

// The sentence shown while the documents are found: where it looks.
std::string searchingText(const std::vector<std::string>& folders);

// The sentence of an empty library: where it looked, how deep.
std::string emptyShelfText(const std::vector<std::string>& folders, bool withRecentList);

// The line at the foot naming the keys: a desktop's (`desktopKeys`) or the
// GP2X's buttons; in an empty library only the way out.
std::string keyLine(bool desktopKeys, bool emptyLibrary);

// The title line's count: "1 book", "12 books".
std::string bookCountText(size_t count);
