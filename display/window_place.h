#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where a desktop's window was, kept between starts in the working folder
// ("window.txt": the multiple, the left and top edges of the window's frame
// on the screen, 1 for full screen, one number a line), and the title it
// goes by. Plain text and arithmetic, so tests reach them without SDL or X.

constexpr const char* kWindowPlaceFile = "window.txt";

struct WindowPlace {
    int32_t scale;
    int32_t x;
    int32_t y;
    bool fullScreen;
};

// The file's four lines, or nothing for a file that is not exactly those
// (a wrong count, a word, a multiple below 1, full screen neither 0 nor 1).
std::optional<WindowPlace> parseWindowPlace(const std::string& text);
std::string windowPlaceText(const WindowPlace& place);

// A remembered place on a screen of this size, which may have changed since:
// the multiple no larger than fits the screen, the window's top-left corner
// where the whole picture stays on the screen where it can. A screen of
// unknown size (0 x 0) changes nothing.
WindowPlace placeOnScreen(WindowPlace place, int32_t screenWidth, int32_t screenHeight);

// The window's title, "book.djvu — djvu320" in UTF-8, from the document's path.
std::string windowTitle(const char* documentPath);
// The same for the older WM_NAME, in Latin-1: the dash a plain one, and every
// character Latin-1 lacks (or broken UTF-8) a '?'.
std::string latin1Title(const std::string& utf8);
