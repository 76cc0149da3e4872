/*
 * Holds a page number as four separate decimal digits that are edited one at a time. A number is
 * clamped before it is split into digits, and an edit is checked by joining them again.
 */
#include "viewer/page_picker.h"

#include <algorithm>

#include "app/app_context.h"

namespace {
constexpr int32_t kLargestPage = 9999;
}

void PagePicker::init(int32_t value, int32_t maxPage)
{
    // Must precede the call to set, which clamps against it. The cap keeps the thousands to a
    // single digit.
    this->maxPage = maxPage <= 0 ? 1 : std::min(maxPage, kLargestPage);
    cursor = 3;
    set(value);
}

int32_t PagePicker::clampValue(int32_t v) const
{
    if (v <= 0)
        return 1;
    return std::min(v, maxPage);
}

void PagePicker::set(int32_t value)
{
    int32_t v = clampValue(value);
    digits[0] = v / 1000;
    digits[1] = v % 1000 / 100;
    digits[2] = v % 100 / 10;
    digits[3] = v % 10;
}

int32_t PagePicker::value() const
{
    return 1000 * digits[0] + 100 * digits[1] + 10 * digits[2] + digits[3];
}

int32_t PagePicker::digitAt(int32_t i) const
{
    return digits[std::clamp<int32_t>(i, 0, 3)];
}

void PagePicker::stepDigit(int32_t delta)
{
    int32_t old = digits[cursor];
    digits[cursor] = std::clamp<int32_t>(old + delta, 0, 9);
    // The range test is on the whole value, not on the digit.
    int32_t v = value();
    // There is no carry, and with maxPage 120 raising the hundreds of 0120 gives 220, so the old 1
    // comes back.
    if (v != clampValue(v))
        digits[cursor] = old;
}

void PagePicker::moveCursor(int32_t delta)
{
    cursor = std::clamp<int32_t>(cursor + delta, 0, 3);
}

void PagePicker::digitUp()
{
    stepDigit(+1);
    g_app->redraw();
}

void PagePicker::digitDown()
{
    stepDigit(-1);
    g_app->redraw();
}

void PagePicker::cursorLeft()
{
    moveCursor(-1);
    g_app->redraw();
}

void PagePicker::cursorRight()
{
    moveCursor(+1);
    g_app->redraw();
}
