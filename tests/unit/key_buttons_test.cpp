// The host key map by its properties: every button has a key, no key stands
// for two, and every key reaches exactly its row's button. The README's key
// table is held to the map, which pins each key to its button, and to the
// button table's accounts of what each button does. The wheel and
// a gamepad's hat by their tables of cases.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/button_table.h"
#include "platform/key_buttons.h"

namespace {

constexpr auto kButtonTexts = buttonTexts();

// The row of `key` pressed alone in the map, or null.
const KeyButton* rowForKey(SDLKey key)
{
    KeyMap map = keyMap();
    for (int i = 0; i < map.count; ++i)
        if (map.rows[i].key == key && map.rows[i].modifier == KMOD_NONE)
            return &map.rows[i];
    return nullptr;
}

// The row of `key` pressed with Shift: its Shift row, else its plain one.
const KeyButton* rowForShiftedKey(SDLKey key)
{
    KeyMap map = keyMap();
    for (int i = 0; i < map.count; ++i)
        if (map.rows[i].key == key && (map.rows[i].modifier & KMOD_SHIFT) != 0)
            return &map.rows[i];
    return rowForKey(key);
}

SDL_Event keyPress(SDLKey key, SDLMod modifiers)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

void expectButtonPress(const SDL_Event& event, int button)
{
    EXPECT_EQ(event.type, SDL_JOYBUTTONDOWN);
    EXPECT_EQ(event.jbutton.which, 0);
    EXPECT_EQ(event.jbutton.button, button);
    EXPECT_EQ(event.jbutton.state, SDL_PRESSED);
}

// The keys that stand for `button` in SDL's own names, in key order, then
// those pressed with Shift in the map's order, each between `open` and
// `close`: "`l`, `page up`, shift+`space`". SDL names keys only once its
// video part has started.
std::string keysOfButton(int button, const std::string& open, const std::string& close)
{
    std::string keys;
    for (int k = SDLK_FIRST; k < SDLK_LAST; ++k) {
        if (buttonForKey(static_cast<SDLKey>(k)) != button)
            continue;
        keys += (keys.empty() ? "" : ", ") + open + SDL_GetKeyName(static_cast<SDLKey>(k)) + close;
    }
    KeyMap map = keyMap();
    for (int i = 0; i < map.count; ++i) {
        if (map.rows[i].button != button || map.rows[i].modifier == KMOD_NONE)
            continue;
        keys += (keys.empty() ? "shift+" : ", shift+") + open + SDL_GetKeyName(map.rows[i].key) + close;
    }
    return keys;
}

// `text` on one line, its line breaks blanks.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

std::string fileText(const char* path)
{
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(KeyButtons, EveryButtonHasAKeyAndNoKeyStandsForTwo)
{
    KeyMap map = keyMap();
    std::set<std::pair<int, int>> keys;
    std::set<int> buttons;
    for (int i = 0; i < map.count; ++i) {
        const KeyButton& row = map.rows[i];
        SCOPED_TRACE(testing::Message() << "key " << row.key << " modifier " << row.modifier);
        EXPECT_TRUE(keys.insert({row.key, row.modifier}).second) << "listed twice";
        // Shift is the one modifier, and a Shift row needs a plain row after it.
        EXPECT_TRUE(row.modifier == KMOD_NONE || row.modifier == KMOD_SHIFT);
        if (row.modifier != KMOD_NONE) {
            EXPECT_FALSE(keys.count({row.key, KMOD_NONE})) << "the plain row comes first";
        }
        EXPECT_GE(row.button, 0);
        EXPECT_LT(row.button, kButtonCount);
        buttons.insert(row.button);
    }
    EXPECT_EQ(buttons.size(), static_cast<size_t>(kButtonCount));
}

TEST(KeyButtons, EveryKeyTranslatesToItsRowsButtonAndNoOtherKeyTranslates)
{
    int translated = 0;
    for (int k = SDLK_FIRST; k < SDLK_LAST; ++k) {
        SDLKey key = static_cast<SDLKey>(k);
        SCOPED_TRACE(testing::Message() << "key " << k);
        const KeyButton* row = rowForKey(key);
        int button = row != nullptr ? row->button : -1;
        EXPECT_EQ(buttonForKey(key), button);

        SDL_Event event = keyPress(key, KMOD_NONE);
        EXPECT_EQ(translateKeyPress(&event), row != nullptr);
        if (row != nullptr) {
            ++translated;
            expectButtonPress(event, button);
        } else {
            EXPECT_EQ(event.type, SDL_KEYDOWN);
        }

        // With either Shift key (and Num Lock, say) held: the Shift row if the key has one.
        const KeyButton* shifted = rowForShiftedKey(key);
        if (shifted != nullptr && shifted->modifier != KMOD_NONE)
            ++translated;
        const SDLMod shifts[] = {KMOD_LSHIFT, static_cast<SDLMod>(KMOD_RSHIFT | KMOD_NUM)};
        for (SDLMod shift : shifts)
            EXPECT_EQ(buttonForKey(key, shift), shifted != nullptr ? shifted->button : -1);
    }
    EXPECT_EQ(translated, keyMap().count);
}

TEST(KeyButtons, ShiftSpacePagesBackAndSpaceForward)
{
    SDL_Event back = keyPress(SDLK_SPACE, KMOD_LSHIFT);
    ASSERT_TRUE(translateKeyPress(&back));
    expectButtonPress(back, 10);
    SDL_Event forward = keyPress(SDLK_SPACE, KMOD_NONE);
    ASSERT_TRUE(translateKeyPress(&forward));
    expectButtonPress(forward, 11);
}

// F11 and `f` switch the window to full screen (display/desktop_window.h):
// no button of theirs may act as well.
TEST(KeyButtons, TheFullScreenKeysStandForNoButton)
{
    for (SDLKey key : {SDLK_F11, SDLK_f}) {
        EXPECT_EQ(buttonForKey(key), -1);
        EXPECT_EQ(buttonForKey(key, KMOD_LSHIFT), -1);
    }
}

TEST(KeyButtons, TheWheelScrollsUpAndDownAndWithCtrlZooms)
{
    struct Case {
        Uint8 mouseButton;
        SDLMod held;
        int button; // -1: the event stays as it is
    };
    const SDLMod ctrl = KMOD_LCTRL, rightCtrl = static_cast<SDLMod>(KMOD_RCTRL | KMOD_NUM);
    const Case cases[] = {
        {SDL_BUTTON_WHEELUP, KMOD_NONE, 0},     {SDL_BUTTON_WHEELDOWN, KMOD_NONE, 4},
        {SDL_BUTTON_WHEELUP, ctrl, 16},         {SDL_BUTTON_WHEELDOWN, ctrl, 17},
        {SDL_BUTTON_WHEELUP, rightCtrl, 16},    {SDL_BUTTON_WHEELDOWN, rightCtrl, 17},
        {SDL_BUTTON_WHEELUP, KMOD_LSHIFT, 0},   {SDL_BUTTON_LEFT, KMOD_NONE, -1},
        {SDL_BUTTON_MIDDLE, KMOD_NONE, -1},     {SDL_BUTTON_RIGHT, KMOD_NONE, -1},
        {SDL_BUTTON_LEFT, ctrl, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mouse button " << int(c.mouseButton) << " with " << c.held);
        EXPECT_EQ(buttonForWheel(c.mouseButton, c.held), c.button);
        SDL_Event event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = c.mouseButton;
        EXPECT_EQ(translateKeyPress(&event, c.held), c.button >= 0);
        if (c.button >= 0)
            expectButtonPress(event, c.button);
        else
            EXPECT_EQ(event.type, SDL_MOUSEBUTTONDOWN);

        // The wheel's release is no second turn.
        SDL_Event release = {};
        release.type = SDL_MOUSEBUTTONUP;
        release.button.button = c.mouseButton;
        EXPECT_FALSE(translateKeyPress(&release, c.held));
    }
}

// The window's own keys stand for no button, and no button's key is one of them.
TEST(KeyButtons, TheWindowsKeysAreFullScreenAndTheHelpAndNoButton)
{
    struct Case {
        SDLKey key;
        SDLMod held;
        WindowAction action;
    };
    const Case cases[] = {
        {SDLK_F11, KMOD_NONE, WindowAction::FullScreen}, {SDLK_f, KMOD_NONE, WindowAction::FullScreen},
        {SDLK_f, KMOD_LSHIFT, WindowAction::FullScreen}, {SDLK_F1, KMOD_NONE, WindowAction::Help},
        {SDLK_SLASH, KMOD_LSHIFT, WindowAction::Help},   {SDLK_SLASH, KMOD_RSHIFT, WindowAction::Help},
        {SDLK_QUESTION, KMOD_NONE, WindowAction::Help},  {SDLK_SLASH, KMOD_NONE, WindowAction::Nothing},
        {SDLK_h, KMOD_NONE, WindowAction::Nothing},      {SDLK_q, KMOD_NONE, WindowAction::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " with " << c.held);
        EXPECT_EQ(windowActionForKey(c.key, c.held), c.action);
    }
    WindowKeyMap map = windowKeyMap();
    for (int i = 0; i < map.count; ++i) {
        SCOPED_TRACE(testing::Message() << "key " << map.rows[i].key);
        EXPECT_EQ(buttonForKey(map.rows[i].key, map.rows[i].modifier), -1);
        EXPECT_EQ(pickerKeyFor(map.rows[i].key), nullptr);
    }
}

// The picker's own keys: the ten digits and Home and End, none a button's key.
TEST(KeyButtons, ThePickersKeysAreTheDigitsHomeAndEndAndNoButton)
{
    int rows = 0;
    for (int k = SDLK_FIRST; k < SDLK_LAST; ++k) {
        const SDLKey key = static_cast<SDLKey>(k);
        const PickerKey* row = pickerKeyFor(key);
        if (row == nullptr)
            continue;
        SCOPED_TRACE(testing::Message() << "key " << k);
        ++rows;
        EXPECT_EQ(buttonForKey(key), -1);
        EXPECT_EQ(windowActionForKey(key), WindowAction::Nothing);
        if (key >= SDLK_0 && key <= SDLK_9) {
            EXPECT_EQ(row->digit, key - SDLK_0);
            EXPECT_EQ(row->cursorButton, 6); // Right
            EXPECT_EQ(row->cursorPresses, 1);
        } else {
            ASSERT_TRUE(key == SDLK_HOME || key == SDLK_END);
            EXPECT_EQ(row->digit, -1);
            EXPECT_EQ(row->cursorButton, key == SDLK_HOME ? 2 : 6);
            EXPECT_EQ(row->cursorPresses, 3);
        }
    }
    EXPECT_EQ(rows, 12);
}

TEST(KeyButtons, AHatGivesTheEightDirectionsOfAnyPad)
{
    struct Case {
        Uint8 position;
        int button;
    };
    const Case cases[] = {
        {SDL_HAT_UP, 0},   {SDL_HAT_LEFTUP, 1},    {SDL_HAT_LEFT, 2},  {SDL_HAT_LEFTDOWN, 3},
        {SDL_HAT_DOWN, 4}, {SDL_HAT_RIGHTDOWN, 5}, {SDL_HAT_RIGHT, 6}, {SDL_HAT_RIGHTUP, 7},
        {SDL_HAT_CENTERED, -1}, // back in the middle: no press
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hat " << int(c.position));
        EXPECT_EQ(buttonForHat(c.position), c.button);
        SDL_Event event = {};
        event.type = SDL_JOYHATMOTION;
        event.jhat.which = 1; // a second pad's hat counts as well
        event.jhat.value = c.position;
        EXPECT_EQ(translateKeyPress(&event), c.button >= 0);
        if (c.button >= 0)
            expectButtonPress(event, c.button);
        else
            EXPECT_EQ(event.type, SDL_JOYHATMOTION);
    }
}

// A pad's own buttons are the device's buttons by number: nothing rewrites them.
TEST(KeyButtons, APadsButtonsKeepTheirNumbers)
{
    for (int button = 0; button < 32; ++button) {
        SDL_Event event = {};
        event.type = SDL_JOYBUTTONDOWN;
        event.jbutton.which = 1;
        event.jbutton.button = static_cast<Uint8>(button);
        EXPECT_FALSE(translateKeyPress(&event));
        EXPECT_EQ(event.type, SDL_JOYBUTTONDOWN);
        EXPECT_EQ(event.jbutton.which, 1);
        EXPECT_EQ(event.jbutton.button, button);
    }
}

TEST(KeyButtons, ReleasesAndOtherEventsStayAsTheyAre)
{
    const Uint8 types[] = {SDL_KEYUP, SDL_QUIT, SDL_JOYBUTTONUP, SDL_MOUSEBUTTONDOWN};
    for (Uint8 type : types) {
        SDL_Event event = {};
        event.type = type;
        event.key.keysym.sym = SDLK_DOWN;
        EXPECT_FALSE(translateKeyPress(&event));
        EXPECT_EQ(event.type, type);
    }
}

// One line per button, in button order, with the keys that stand for it in
// SDL's own names, in key order, then those pressed with Shift in the map's
// order, and what the button does as the button table (and so the splash)
// says it: "| 10 L | `l`, `page up`, shift+`space` | page back |".
TEST(KeyButtons, TheReadmesKeyTableIsTheKeyMap)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string expected = "| GP2X button | keys | does |\n|---|---|---|\n";
    for (int button = 0; button < kButtonCount; ++button) {
        const char* action = kButtonTexts[button].action;
        expected += "| " + std::to_string(button) + " " + kButtonTexts[button].button + " | " +
                    keysOfButton(button, "`", "`") + " | " + (action != nullptr ? action : "nothing") + " |\n";
    }
    SDL_Quit();
    EXPECT_NE(fileText(README_PATH).find(expected), std::string::npos) << "the README should hold:\n" << expected;
}

// The README's rows of the keys made of buttons and of the window's own keys,
// named as in the key table: the window's keys in key order, then those
// pressed with Shift; the wheel's rows by their modifier, with the buttons
// they press; the picker's digits, Home and End.
TEST(KeyButtons, TheReadmesOtherKeysAreTheirTables)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::vector<std::string> rows;
    const std::pair<WindowAction, const char*> actions[] = {
        {WindowAction::Help, "the key table"}, {WindowAction::FullScreen, "full screen on and off"}};
    for (const auto& [action, does] : actions) {
        std::string keys;
        for (int k = SDLK_FIRST; k < SDLK_LAST; ++k)
            if (windowActionForKey(static_cast<SDLKey>(k)) == action)
                keys += (keys.empty() ? "`" : ", `") + std::string(SDL_GetKeyName(static_cast<SDLKey>(k))) + "`";
        WindowKeyMap map = windowKeyMap();
        for (int i = 0; i < map.count; ++i)
            if (map.rows[i].action == action && map.rows[i].modifier != KMOD_NONE)
                keys += ", shift+`" + std::string(SDL_GetKeyName(map.rows[i].key)) + "`";
        rows.push_back("| " + keys + " | " + does);
    }
    WheelMap wheel = wheelMap();
    for (SDLMod modifier : {KMOD_NONE, static_cast<SDLMod>(KMOD_CTRL)}) {
        std::string buttons, does;
        for (int i = 0; i < wheel.count; ++i) {
            if (wheel.rows[i].modifier != modifier)
                continue;
            const std::string action = kButtonTexts[wheel.rows[i].button].action;
            does = action.substr(0, action.find(' '));
            buttons += (buttons.empty() ? "" : " and ") + std::string(kButtonTexts[wheel.rows[i].button].button);
        }
        rows.push_back(std::string("| ") + (modifier == KMOD_NONE ? "" : "ctrl + ") + "the mouse wheel | " + does +
                       ", as " + buttons + " |");
    }
    std::string digits, others;
    for (int k = SDLK_FIRST; k < SDLK_LAST; ++k) {
        const PickerKey* row = pickerKeyFor(static_cast<SDLKey>(k));
        if (row != nullptr && row->digit >= 0)
            digits += std::string(SDL_GetKeyName(static_cast<SDLKey>(k)));
        else if (row != nullptr)
            others += (others.empty() ? "`" : ", `") + std::string(SDL_GetKeyName(static_cast<SDLKey>(k))) + "`";
    }
    SDL_Quit();
    EXPECT_EQ(digits, "0123456789");
    rows.push_back("| `0` to `9`, in the picker | ");
    rows.push_back("| " + others + ", in the picker | ");
    const std::string readme = fileText(README_PATH);
    for (const std::string& row : rows)
        EXPECT_NE(readme.find("\n" + row), std::string::npos) << "the README should hold a row:\n" << row;
}

// The man page's KEYS: one item per button, in button order, its keys named
// as in the README, then the button's name and what it does: "nothing." for
// a button without an account, else words holding each part of the account
// ("page picker / go": "open the page picker; ... go to the page picked").
TEST(KeyButtons, TheManPagesKeysAreTheKeyMap)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::vector<std::string> items;
    for (int button = 0; button < kButtonCount; ++button)
        items.push_back(".IP \"" + keysOfButton(button, "", "") + "\"" + (button == 0 ? " 18" : "") + "\n" +
                        kButtonTexts[button].button + ": ");
    SDL_Quit();
    const std::string page = fileText(MAN_PAGE_PATH);
    size_t at = page.find("\n.SH KEYS\n");
    ASSERT_NE(at, std::string::npos);
    for (int button = 0; button < kButtonCount; ++button) {
        const std::string& item = items[button];
        SCOPED_TRACE(item);
        size_t found = page.find(item, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order";
        at = found + item.size();
        const std::string words = oneLine(page.substr(at, page.find("\n.", at) - at));
        const char* action = kButtonTexts[button].action;
        if (action == nullptr) {
            EXPECT_EQ(words, "nothing.");
            continue;
        }
        EXPECT_EQ(words.find("nothing"), std::string::npos) << words;
        std::string parts = action;
        for (size_t start = 0; start <= parts.size();) {
            size_t end = parts.find(" / ", start);
            const std::string part = parts.substr(start, end == std::string::npos ? std::string::npos : end - start);
            EXPECT_NE(words.find(part), std::string::npos) << "\"" << part << "\" not in: " << words;
            start = end == std::string::npos ? parts.size() + 1 : end + 3;
        }
    }
}
