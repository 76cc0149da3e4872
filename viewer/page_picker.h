#pragma once

#include <cstdint>

// The four-digit page-number entry: the digit under the cursor goes up and
// down, the cursor moves between the digits, and the value never leaves
// 1 to maxPage (an edit that would is undone). Knows nothing of drawing;
// the screen draws it (Screen::drawPicker).
struct PagePicker {
    int32_t digits[4]; // thousands first
    int32_t maxPage;
    int32_t cursor;    // 0 (thousands) to 3 (units)

    // maxPage is brought into 1 to 9999; the cursor starts on the units.
    void init(int32_t value, int32_t maxPage);
    void set(int32_t value);
    int32_t value() const;
    int32_t clampValue(int32_t v) const;
    int32_t digitAt(int32_t i) const;

    // Each edit ends in the context's redraw, also when nothing changed.
    void digitUp();
    void digitDown();
    void cursorLeft();
    void cursorRight();

    // The same edits without the redraw, for the ones above and for tests.
    void stepDigit(int32_t delta);
    void moveCursor(int32_t delta);
};
