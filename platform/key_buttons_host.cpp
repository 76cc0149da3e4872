#include "platform/key_buttons.h"

namespace {

// The host key map. The splash picture lists it, and a test holds the
// README to it.
const KeyButton kKeyButtons[] = {
    {SDLK_UP, 0},       {SDLK_KP8, 0},      {SDLK_DOWN, 4},      {SDLK_KP2, 4},
    {SDLK_LEFT, 2},     {SDLK_KP4, 2},      {SDLK_RIGHT, 6},     {SDLK_KP6, 6},
    {SDLK_KP7, 1},      {SDLK_KP9, 7},      {SDLK_KP1, 3},       {SDLK_KP3, 5},
    {SDLK_ESCAPE, 8},   {SDLK_RETURN, 8},   {SDLK_BACKSPACE, 9}, {SDLK_PAGEUP, 10},
    {SDLK_l, 10},       {SDLK_PAGEDOWN, 11}, {SDLK_r, 11},       {SDLK_a, 12},
    {SDLK_b, 13},       {SDLK_x, 14},       {SDLK_y, 15},        {SDLK_PLUS, 16},
    {SDLK_EQUALS, 16},  {SDLK_KP_PLUS, 16}, {SDLK_MINUS, 17},    {SDLK_KP_MINUS, 17},
};

} // namespace

KeyMap keyMap()
{
    return {kKeyButtons, static_cast<int>(sizeof(kKeyButtons) / sizeof(kKeyButtons[0]))};
}

int buttonForKey(SDLKey key)
{
    for (const KeyButton& row : kKeyButtons) {
        if (row.key == key)
            return row.button;
    }
    return -1;
}

bool translateKeyPress(SDL_Event* event)
{
    if (event->type != SDL_KEYDOWN)
        return false;
    int button = buttonForKey(event->key.keysym.sym);
    if (button < 0)
        return false;
    event->type = SDL_JOYBUTTONDOWN;
    event->jbutton.which = 0;
    event->jbutton.button = static_cast<Uint8>(button);
    event->jbutton.state = SDL_PRESSED;
    return true;
}
