// The host key map by its properties: every button has a key, no key stands
// for two, and every key reaches exactly its row's button. The README's key
// table is held to the map, which pins each key to its button.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/button_table.h"
#include "platform/key_buttons.h"

namespace {

constexpr auto kButtonTexts = buttonTexts();

// The row of `key` in the map, or null.
const KeyButton* rowForKey(SDLKey key)
{
    KeyMap map = keyMap();
    for (int i = 0; i < map.count; ++i)
        if (map.rows[i].key == key)
            return &map.rows[i];
    return nullptr;
}

} // namespace

TEST(KeyButtons, EveryButtonHasAKeyAndNoKeyStandsForTwo)
{
    KeyMap map = keyMap();
    std::set<int> keys;
    std::set<int> buttons;
    for (int i = 0; i < map.count; ++i) {
        const KeyButton& row = map.rows[i];
        SCOPED_TRACE(testing::Message() << "key " << row.key);
        EXPECT_TRUE(keys.insert(row.key).second) << "listed twice";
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

        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        EXPECT_EQ(translateKeyPress(&event), row != nullptr);
        if (row != nullptr) {
            ++translated;
            EXPECT_EQ(event.type, SDL_JOYBUTTONDOWN);
            EXPECT_EQ(event.jbutton.which, 0);
            EXPECT_EQ(event.jbutton.button, button);
            EXPECT_EQ(event.jbutton.state, SDL_PRESSED);
        } else {
            EXPECT_EQ(event.type, SDL_KEYDOWN);
        }
    }
    EXPECT_EQ(translated, keyMap().count);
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
// SDL's own names, in key order: "| 10 L | `page up`, `l` |".
TEST(KeyButtons, TheReadmesKeyTableIsTheKeyMap)
{
    // SDL names keys only once its video part has started.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string expected = "| GP2X button | keys |\n|---|---|\n";
    for (int button = 0; button < kButtonCount; ++button) {
        std::string keys;
        for (int k = SDLK_FIRST; k < SDLK_LAST; ++k) {
            if (buttonForKey(static_cast<SDLKey>(k)) != button)
                continue;
            keys += (keys.empty() ? "`" : ", `");
            keys += SDL_GetKeyName(static_cast<SDLKey>(k));
            keys += "`";
        }
        expected += "| " + std::to_string(button) + " " + kButtonTexts[button].button + " | " + keys + " |\n";
    }
    SDL_Quit();

    std::ifstream file(README_PATH);
    ASSERT_TRUE(file) << README_PATH;
    std::stringstream readme;
    readme << file.rdbuf();
    EXPECT_NE(readme.str().find(expected), std::string::npos) << "the README should hold:\n" << expected;
}
