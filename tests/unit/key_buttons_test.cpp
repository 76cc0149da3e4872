#include <gtest/gtest.h>

#include "platform/key_buttons.h"

TEST(KeyButtons, EachKeyOfTheHostMapReachesItsButton)
{
    struct Case {
        SDLKey key;
        int button;
    };
    const Case cases[] = {
        {SDLK_UP, 0},        {SDLK_KP8, 0},       {SDLK_DOWN, 4},      {SDLK_KP2, 4},
        {SDLK_LEFT, 2},      {SDLK_KP4, 2},       {SDLK_RIGHT, 6},     {SDLK_KP6, 6},
        {SDLK_KP7, 1},       {SDLK_KP9, 7},       {SDLK_KP1, 3},       {SDLK_KP3, 5},
        {SDLK_ESCAPE, 8},    {SDLK_RETURN, 8},    {SDLK_BACKSPACE, 9}, {SDLK_PAGEUP, 10},
        {SDLK_l, 10},        {SDLK_PAGEDOWN, 11}, {SDLK_r, 11},        {SDLK_a, 12},
        {SDLK_b, 13},        {SDLK_x, 14},        {SDLK_y, 15},        {SDLK_PLUS, 16},
        {SDLK_EQUALS, 16},   {SDLK_KP_PLUS, 16},  {SDLK_MINUS, 17},    {SDLK_KP_MINUS, 17},
        {SDLK_SPACE, -1},    {SDLK_q, -1},        {SDLK_KP5, -1},      {SDLK_F1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(buttonForKey(c.key), c.button);

        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = c.key;
        EXPECT_EQ(translateKeyPress(&event), c.button >= 0);
        if (c.button >= 0) {
            EXPECT_EQ(event.type, SDL_JOYBUTTONDOWN);
            EXPECT_EQ(event.jbutton.which, 0);
            EXPECT_EQ(event.jbutton.button, c.button);
        } else {
            EXPECT_EQ(event.type, SDL_KEYDOWN);
        }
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
