// The device build's key map: the GP2X has its own joystick and no keyboard,
// so no key stands for a button and no event is rewritten.

#include <gtest/gtest.h>

#include "platform/key_buttons.h"

TEST(DeviceKeyButtons, NoKeyStandsForAButton)
{
    EXPECT_EQ(keyMap().count, 0);
    for (int k = SDLK_FIRST; k < SDLK_LAST; ++k) {
        SDLKey key = static_cast<SDLKey>(k);
        SCOPED_TRACE(testing::Message() << "key " << k);
        EXPECT_EQ(buttonForKey(key), -1);
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        EXPECT_FALSE(translateKeyPress(&event));
        EXPECT_EQ(event.type, SDL_KEYDOWN);
    }
}
