#include "splash_picture.h"

#include <algorithm>
#include <string>

#include "bitmap_font.h"
#include "stroke_font.h"

namespace {

const Colour backgroundTop{14, 26, 52};
const Colour backgroundBottom{3, 5, 12};
const Colour titleInk{245, 245, 245};
const Colour accent{255, 184, 28}; // the cursor tile of the digit sheet
const Colour subtitleInk{150, 165, 195};
const Colour keyInk{240, 240, 240};
const Colour actionInk{175, 190, 215};
const Colour stripe{24, 38, 70};
const Colour footerInk{110, 125, 155};

const std::string arrows = std::string{kArrowUp, kArrowDown, kArrowLeft, kArrowRight};

struct ControlRow {
    std::string key; // empty on the device
    std::string button;
    std::string action;
};

// The host's key stand-ins for the GP2X buttons, as the platform layer maps them.
const ControlRow hostRows[] = {
    {arrows + ", keypad 8 2 4 6", "Joystick", "scroll"},
    {"keypad 7 9 1 3", "Diagonals", "scroll up / down"},
    {"Page Up, l", "L", "page back"},
    {"Page Down, r", "R", "page forward"},
    {"+, =, keypad +", "Vol +", "zoom in"},
    {"-, keypad -", "Vol -", "zoom out"},
    {"b", "B", "page picker / go"},
    {"x", "X", "cancel picker"},
    {"y", "Y", "fine scroll"},
    {"a, Backspace", "A, Select", "-"},
    {"Escape, Return", "Start", "quit"},
};

const ControlRow deviceRows[] = {
    {"", "Joystick", "scroll"},
    {"", "L / R", "page back / forward"},
    {"", "Vol + / -", "zoom in / out"},
    {"", "B", "page picker, then go"},
    {"", "X", "cancel picker"},
    {"", "Y", "fine scroll on / off"},
    {"", "Start", "quit"},
};

constexpr int kMargin = 12;
constexpr int kColumnGap = 10;

void drawTitle(Raster& splash)
{
    const StrokeText title{"djvu320", 26, 4.2};
    title.draw(splash, kMargin + 2, 10, titleInk);
    const int subtitleX = kMargin + static_cast<int>(title.width()) + 22;
    drawBitmapText(splash, subtitleX, 14, "DjVu reader", subtitleInk);
    drawBitmapText(splash, subtitleX, 26, "for the GP2X", subtitleInk);
    splash.fillRect(kMargin, 48, kSplashWidth - 2 * kMargin, 2, accent);
}

template <std::size_t rowCount>
void drawControls(Raster& splash, const ControlRow (&rows)[rowCount], int top, int rowHeight)
{
    int keyWidth = 0, buttonWidth = 0;
    for (const ControlRow& row : rows) {
        keyWidth = std::max(keyWidth, bitmapTextWidth(row.key));
        buttonWidth = std::max(buttonWidth, bitmapTextWidth(row.button));
    }
    const bool withKeys = keyWidth > 0;
    const int buttonX = kMargin + 4 + (withKeys ? keyWidth + kColumnGap : 0);
    const int actionX = buttonX + buttonWidth + kColumnGap;
    const int textOffset = (rowHeight - kFontCapHeight) / 2;

    if (withKeys)
        drawBitmapText(splash, kMargin + 4, top, "KEY", accent);
    drawBitmapText(splash, buttonX, top, withKeys ? "GP2X" : "BUTTON", accent);
    drawBitmapText(splash, actionX, top, "ACTION", accent);
    top += kFontLineHeight + 3;

    for (std::size_t i = 0; i < rowCount; ++i) {
        const int y = top + static_cast<int>(i) * rowHeight;
        if (i % 2 == 0)
            splash.fillRect(kMargin, y, kSplashWidth - 2 * kMargin, rowHeight, stripe);
        drawBitmapText(splash, kMargin + 4, y + textOffset, rows[i].key, keyInk);
        drawBitmapText(splash, buttonX, y + textOffset, rows[i].button, accent);
        drawBitmapText(splash, actionX, y + textOffset, rows[i].action, actionInk);
    }
}

void drawFooter(Raster& splash, const std::string& text)
{
    drawBitmapText(splash, (kSplashWidth - bitmapTextWidth(text)) / 2, kSplashHeight - 14, text, footerInk);
}

} // namespace

Raster drawSplash(SplashControls controls)
{
    Raster splash(kSplashWidth, kSplashHeight, backgroundBottom);
    splash.fillVerticalGradient(0, 0, kSplashWidth, kSplashHeight, backgroundTop, backgroundBottom);
    drawTitle(splash);
    if (controls == SplashControls::HostKeys) {
        drawControls(splash, hostRows, 58, 13);
    } else {
        drawControls(splash, deviceRows, 60, 16);
        drawBitmapText(splash, kMargin + 4, 198, "In the picker, up and down change a digit", subtitleInk);
        drawBitmapText(splash, kMargin + 4, 208, "and left and right choose which one.", subtitleInk);
    }
    drawFooter(splash, "Opening the document...");
    return splash;
}
