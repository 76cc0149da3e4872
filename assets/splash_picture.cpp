#include "splash_picture.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/button_table.h"
#include "platform/key_buttons.h"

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

// What each button does, read from the viewer's own button table when this
// program is compiled, so nothing of the viewer is linked in.
constexpr std::array<ButtonText, kButtonCount> kButtonTexts = buttonTexts();

// One line of the list: the buttons it stands for and how it names them. Its
// keys come from the host key map, its action from those buttons' rows.
struct ControlGroup {
    const char* button;
    int buttons[4];
    int buttonCount;
};

constexpr ControlGroup hostGroups[] = {
    {"Joystick", {0, 2, 4, 6}, 4},
    {"Diagonals", {1, 7, 3, 5}, 4},
    {"L", {10}, 1},
    {"R", {11}, 1},
    {"Vol +", {16}, 1},
    {"Vol -", {17}, 1},
    {"B", {13}, 1},
    {"X", {14}, 1},
    {"Y", {15}, 1},
    {"A/Select", {12, 9}, 2}, // both do nothing: one row leaves room for the wheel
    {"Start", {8}, 1},
};

constexpr ControlGroup deviceGroups[] = {
    {"Joystick", {0, 2, 4, 6}, 4},
    {"Diagonals", {1, 7, 3, 5}, 4},
    {"L / R", {10, 11}, 2},
    {"Vol + / -", {16, 17}, 2},
    {"B", {13}, 1},
    {"X", {14}, 1},
    {"Y", {15}, 1},
    {"A", {12}, 1},
    {"Select", {9}, 1},
    {"Start", {8}, 1},
};

// Every button stands in exactly one group, so the list can neither leave a
// button out nor name one twice.
template <std::size_t groupCount>
constexpr bool eachButtonOnce(const ControlGroup (&groups)[groupCount])
{
    for (int button = 0; button < kButtonCount; ++button) {
        int seen = 0;
        for (const ControlGroup& group : groups)
            for (int i = 0; i < group.buttonCount; ++i)
                seen += group.buttons[i] == button;
        if (seen != 1)
            return false;
    }
    return true;
}
static_assert(eachButtonOnce(hostGroups), "a button missing from or twice in the host's list");
static_assert(eachButtonOnce(deviceGroups), "a button missing from or twice in the device's list");

// The accounts of a group's buttons, each once, joined by " / "; a first word
// they all share is said once ("page back / forward"). Empty when none of the
// buttons does anything.
std::string groupAction(const ControlGroup& group)
{
    std::vector<std::string> actions;
    for (int i = 0; i < group.buttonCount; ++i) {
        const char* action = kButtonTexts[group.buttons[i]].action;
        if (action != nullptr && std::find(actions.begin(), actions.end(), action) == actions.end())
            actions.push_back(action);
    }
    if (actions.empty())
        return "";
    const std::size_t space = actions[0].find(' ');
    std::string shared = space == std::string::npos ? "" : actions[0].substr(0, space + 1);
    for (const std::string& action : actions)
        if (action.size() <= shared.size() || action.compare(0, shared.size(), shared) != 0)
            shared.clear();
    std::string joined = shared;
    for (std::size_t i = 0; i < actions.size(); ++i)
        joined += (i == 0 ? "" : " / ") + actions[i].substr(shared.size());
    return joined;
}

bool inGroup(const ControlGroup& group, int button)
{
    return std::find(group.buttons, group.buttons + group.buttonCount, button) !=
           group.buttons + group.buttonCount;
}

char arrowGlyph(SDLKey key)
{
    switch (key) {
    case SDLK_UP:
        return kArrowUp;
    case SDLK_DOWN:
        return kArrowDown;
    case SDLK_LEFT:
        return kArrowLeft;
    case SDLK_RIGHT:
        return kArrowRight;
    default:
        return 0;
    }
}

// What a keypad key shows after the word "keypad", or nothing for another key.
std::string keypadSymbol(SDLKey key)
{
    if (key >= SDLK_KP0 && key <= SDLK_KP9)
        return std::string(1, static_cast<char>('0' + (key - SDLK_KP0)));
    if (key == SDLK_KP_PLUS)
        return "+";
    if (key == SDLK_KP_MINUS)
        return "-";
    return "";
}

// Short names: the widest row still leaves the action column its room.
std::string keyName(SDLKey key)
{
    switch (key) {
    case SDLK_PAGEUP:
        return "PgUp";
    case SDLK_PAGEDOWN:
        return "PgDn";
    case SDLK_SPACE:
        return "Space";
    case SDLK_KP_ENTER:
        return "Enter";
    case SDLK_ESCAPE:
        return "Escape";
    case SDLK_RETURN:
        return "Return";
    case SDLK_BACKSPACE:
        return "Backspace";
    case SDLK_F1:
        return "F1";
    case SDLK_F11:
        return "F11";
    case SDLK_SLASH:
    case SDLK_QUESTION:
        return "?"; // the slash is a row of the Shift kind
    default:
        return key > ' ' && key < 127 ? std::string(1, static_cast<char>(key)) : "?";
    }
}

// The keys that stand for a group's buttons, in the key map's order: the
// arrows as one run of glyphs and the keypad keys after one "keypad", each
// where its first key stands ("<arrows>, keypad 8 2 4 6").
std::string groupKeys(const ControlGroup& group)
{
    std::vector<std::string> names;
    std::size_t arrowsAt = std::string::npos, keypadAt = std::string::npos;
    KeyMap map = keyMap();
    for (int i = 0; i < map.count; ++i) {
        const KeyButton& row = map.rows[i];
        if (!inGroup(group, row.button))
            continue;
        if (char glyph = arrowGlyph(row.key)) {
            if (arrowsAt == std::string::npos) {
                arrowsAt = names.size();
                names.emplace_back();
            }
            names[arrowsAt] += glyph;
        } else if (std::string symbol = keypadSymbol(row.key); !symbol.empty()) {
            if (keypadAt == std::string::npos) {
                keypadAt = names.size();
                names.emplace_back("keypad");
            }
            names[keypadAt] += " " + symbol;
        } else {
            names.push_back((row.modifier != KMOD_NONE ? "Shift+" : "") + keyName(row.key));
        }
    }
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

struct ControlRow {
    std::string key; // empty on the device
    std::string button;
    std::string action;
};

// The wheel's rows by their modifier, with the GP2X buttons they stand for.
struct WheelGroup {
    SDLMod modifier;
    const char* keys;
    const char* button;
};
constexpr WheelGroup wheelGroups[] = {
    {KMOD_NONE, "wheel", "Up / Down"},
    {static_cast<SDLMod>(KMOD_CTRL), "Ctrl+wheel", "Vol + / -"},
};

std::vector<ControlRow> wheelRows()
{
    std::vector<ControlRow> rows;
    WheelMap map = wheelMap();
    for (const WheelGroup& wheel : wheelGroups) {
        ControlGroup group{wheel.button, {}, 0};
        for (int i = 0; i < map.count; ++i)
            if (map.rows[i].modifier == wheel.modifier && group.buttonCount < 4)
                group.buttons[group.buttonCount++] = map.rows[i].button;
        if (group.buttonCount > 0)
            rows.push_back({wheel.keys, wheel.button, groupAction(group)});
    }
    return rows;
}

// The names of the window's own keys for `action`, each once, joined by `separator`.
std::string windowKeys(WindowAction action, const char* separator)
{
    std::vector<std::string> names;
    WindowKeyMap map = windowKeyMap();
    for (int i = 0; i < map.count; ++i) {
        const std::string name = keyName(map.rows[i].key);
        if (map.rows[i].action == action && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : separator) + name;
    return joined;
}

// The host lists every button with the keys that stand for it and "-" for
// those that do nothing; the device lists only the buttons that do something.
template <std::size_t groupCount>
std::vector<ControlRow> controlRows(const ControlGroup (&groups)[groupCount], bool withKeys)
{
    std::vector<ControlRow> rows;
    for (const ControlGroup& group : groups) {
        std::string action = groupAction(group);
        if (action.empty() && !withKeys)
            continue;
        rows.push_back({withKeys ? groupKeys(group) : "", group.button, action.empty() ? "-" : action});
    }
    return rows;
}

constexpr int kMargin = 12;
constexpr int kColumnGap = 10;
constexpr int kFooterTop = kSplashHeight - 14;

void drawTitle(Raster& splash)
{
    const StrokeText title{"djvu320", 26, 4.2};
    title.draw(splash, kMargin + 2, 10, titleInk);
    const int subtitleX = kMargin + static_cast<int>(title.width()) + 22;
    drawBitmapText(splash, subtitleX, 14, "DjVu reader", subtitleInk);
    drawBitmapText(splash, subtitleX, 26, "for the GP2X", subtitleInk);
    splash.fillRect(kMargin, kSplashTitleHeight, kSplashWidth - 2 * kMargin, 2, accent);
}

// Rows fill the room between `top` and `bottom`, none taller than `rowHeight`.
void drawControls(Raster& splash, const std::vector<ControlRow>& rows, int top, int bottom, int rowHeight)
{
    int keyWidth = 0, buttonWidth = 0;
    for (const ControlRow& row : rows) {
        keyWidth = std::max(keyWidth, bitmapTextWidth(row.key));
        buttonWidth = std::max(buttonWidth, bitmapTextWidth(row.button));
    }
    const bool withKeys = keyWidth > 0;
    const int buttonX = kMargin + 4 + (withKeys ? keyWidth + kColumnGap : 0);
    const int actionX = buttonX + buttonWidth + kColumnGap;

    if (withKeys)
        drawBitmapText(splash, kMargin + 4, top, "KEY", accent);
    drawBitmapText(splash, buttonX, top, withKeys ? "GP2X" : "BUTTON", accent);
    drawBitmapText(splash, actionX, top, "ACTION", accent);
    top += kFontLineHeight + 3;
    if (!rows.empty())
        rowHeight = std::min(rowHeight, (bottom - top) / static_cast<int>(rows.size()));
    const int textOffset = (rowHeight - kFontCapHeight) / 2;

    for (std::size_t i = 0; i < rows.size(); ++i) {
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
    drawBitmapText(splash, (kSplashWidth - bitmapTextWidth(text)) / 2, kFooterTop, text, footerInk);
}

} // namespace

Raster drawSplash(SplashControls controls)
{
    Raster splash(kSplashWidth, kSplashHeight, backgroundBottom);
    splash.fillVerticalGradient(0, 0, kSplashWidth, kSplashHeight, backgroundTop, backgroundBottom);
    drawTitle(splash);
    if (controls == SplashControls::HostKeys) {
        std::vector<ControlRow> rows = controlRows(hostGroups, true);
        for (const ControlRow& row : wheelRows())
            rows.push_back(row);
        rows.push_back({windowKeys(WindowAction::FullScreen, ", "), "", "full screen"});
        drawControls(splash, rows, 56, kFooterTop - 1, 13);
        // The same picture is the help, shown over the page.
        drawFooter(splash, windowKeys(WindowAction::Help, " or ") + " shows these keys at any time");
    } else {
        drawControls(splash, controlRows(deviceGroups, false), 60, 196, 16);
        drawBitmapText(splash, kMargin + 4, 198, "In the picker, up and down change a digit", subtitleInk);
        drawBitmapText(splash, kMargin + 4, 208, "and left and right choose which one.", subtitleInk);
        drawFooter(splash, "Opening the document...");
    }
    return splash;
}
