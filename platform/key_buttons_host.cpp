/*
 * Looks up key presses, wheel turns and hat positions in constant tables that give GP2X button
 * numbers, with -1 for a miss. translateKeyPress() picks the lookup by the event's type and, on a
 * hit, overwrites the event in place, so it has to run before the event is dispatched.
 * holdKeysAsOnePress() stands apart from the tables: it changes a setting of the X connection that
 * SDL opened, and is empty unless DJVU320_X11_KEYS is set.
 */
#include "platform/key_buttons.h"

#include <SDL_syswm.h>
#if DJVU320_X11_KEYS
#include <X11/XKBlib.h>
#endif

namespace {

// Either Shift key.
constexpr SDLMod kShift = static_cast<SDLMod>(KMOD_SHIFT);

// The host key map. The splash picture lists it, and a test holds the
// README to it.
const KeyButton kKeyButtons[] = {
    {SDLK_UP, KMOD_NONE, 0},         {SDLK_KP8, KMOD_NONE, 0},
    {SDLK_DOWN, KMOD_NONE, 4},       {SDLK_KP2, KMOD_NONE, 4},
    {SDLK_LEFT, KMOD_NONE, 2},       {SDLK_KP4, KMOD_NONE, 2},
    {SDLK_RIGHT, KMOD_NONE, 6},      {SDLK_KP6, KMOD_NONE, 6},
    {SDLK_KP7, KMOD_NONE, 1},        {SDLK_KP9, KMOD_NONE, 7},
    {SDLK_KP1, KMOD_NONE, 3},        {SDLK_KP3, KMOD_NONE, 5},
    {SDLK_q, KMOD_NONE, 8},          {SDLK_BACKSPACE, KMOD_NONE, 9},
    {SDLK_PAGEUP, KMOD_NONE, 10},    {SDLK_l, KMOD_NONE, 10},
    {SDLK_SPACE, kShift, 10},        {SDLK_PAGEDOWN, KMOD_NONE, 11},
    {SDLK_r, KMOD_NONE, 11},         {SDLK_SPACE, KMOD_NONE, 11},
    {SDLK_a, KMOD_NONE, 12},         {SDLK_b, KMOD_NONE, 13},
    {SDLK_g, KMOD_NONE, 13},         {SDLK_RETURN, KMOD_NONE, 13},
    {SDLK_KP_ENTER, KMOD_NONE, 13},  {SDLK_x, KMOD_NONE, 14},
    {SDLK_ESCAPE, KMOD_NONE, 14},    {SDLK_y, KMOD_NONE, 15},
    {SDLK_PLUS, KMOD_NONE, 16},      {SDLK_EQUALS, KMOD_NONE, 16},
    {SDLK_KP_PLUS, KMOD_NONE, 16},   {SDLK_MINUS, KMOD_NONE, 17},
    {SDLK_KP_MINUS, KMOD_NONE, 17},
};

// The wheel scrolls as Up and Down do.
struct WheelButton {
    Uint8 mouseButton;
    int button;
};
const WheelButton kWheelButtons[] = {{SDL_BUTTON_WHEELUP, 0}, {SDL_BUTTON_WHEELDOWN, 4}};

// A hat's eight positions are the stick's eight directions.
struct HatButton {
    Uint8 position;
    int button;
};
const HatButton kHatButtons[] = {
    {SDL_HAT_UP, 0},   {SDL_HAT_LEFTUP, 1},    {SDL_HAT_LEFT, 2},  {SDL_HAT_LEFTDOWN, 3},
    {SDL_HAT_DOWN, 4}, {SDL_HAT_RIGHTDOWN, 5}, {SDL_HAT_RIGHT, 6}, {SDL_HAT_RIGHTUP, 7},
};

} // namespace

KeyMap keyMap()
{
    return {kKeyButtons, static_cast<int>(sizeof(kKeyButtons) / sizeof(kKeyButtons[0]))};
}

int buttonForKey(SDLKey key, SDLMod modifiers)
{
    // The first match wins, and a KMOD_NONE row matches whatever modifiers are held. So a Shift
    // row must stand above the plain row of its key: Shift+Space finds 10 before plain Space's 11,
    // and with the two swapped it would give 11.
    for (const KeyButton& row : kKeyButtons) {
        // KMOD_SHIFT holds the bits of both Shift keys, so a nonzero overlap means that either one
        // is down.
        if (row.key == key && (row.modifier == KMOD_NONE || (modifiers & row.modifier) != 0))
            return row.button;
    }
    return -1;
}

int buttonForWheel(Uint8 mouseButton)
{
    for (const WheelButton& row : kWheelButtons) {
        if (row.mouseButton == mouseButton)
            return row.button;
    }
    return -1;
}

int buttonForHat(Uint8 position)
{
    // Compared whole, not bit by bit: SDL_HAT_LEFTUP is the Left and Up bits together and must
    // give 1, not 0 or 2. The centred position has no row and gives -1.
    for (const HatButton& row : kHatButtons) {
        if (row.position == position)
            return row.button;
    }
    return -1;
}

bool translateKeyPress(SDL_Event* event)
{
    int button = -1;
    if (event->type == SDL_KEYDOWN)
        button = buttonForKey(event->key.keysym.sym, event->key.keysym.mod);
    else if (event->type == SDL_MOUSEBUTTONDOWN)
        button = buttonForWheel(event->button.button);
    else if (event->type == SDL_JOYHATMOTION)
        button = buttonForHat(event->jhat.value);
    if (button < 0)
        return false;
    // SDL_Event is a union, so these writes land on the fields read above; the button has to be
    // known before the first of them.
    event->type = SDL_JOYBUTTONDOWN;
    event->jbutton.which = 0;
    event->jbutton.button = static_cast<Uint8>(button);
    event->jbutton.state = SDL_PRESSED;
    return true;
}

void holdKeysAsOnePress()
{
#if DJVU320_X11_KEYS
    SDL_SysWMinfo info;
    // SDL_GetWMInfo() checks this version, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11)
        return;
    // SDL owns this X connection; its lock keeps SDL's own use of the display out while the
    // setting changes.
    info.info.x11.lock_func();
    XkbSetDetectableAutoRepeat(info.info.x11.display, True, nullptr);
    info.info.x11.unlock_func();
#endif
}
