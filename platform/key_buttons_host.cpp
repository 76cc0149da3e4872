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

// Either Ctrl key.
constexpr SDLMod kCtrl = static_cast<SDLMod>(KMOD_CTRL);

// The wheel scrolls as Up and Down do; with Ctrl it zooms as Volume up and
// down do.
const WheelButton kWheelButtons[] = {
    {SDL_BUTTON_WHEELUP, kCtrl, 16},
    {SDL_BUTTON_WHEELDOWN, kCtrl, 17},
    {SDL_BUTTON_WHEELUP, KMOD_NONE, 0},
    {SDL_BUTTON_WHEELDOWN, KMOD_NONE, 4},
};

// `?` is Shift and the slash on most layouts; SDL names the key, not the
// character.
const WindowKey kWindowKeys[] = {
    {SDLK_F11, KMOD_NONE, WindowAction::FullScreen},
    {SDLK_f, KMOD_NONE, WindowAction::FullScreen},
    {SDLK_F1, KMOD_NONE, WindowAction::Help},
    {SDLK_SLASH, kShift, WindowAction::Help},
    {SDLK_QUESTION, KMOD_NONE, WindowAction::Help},
};

// The picker's cursor buttons, Left and Right in the button table.
constexpr int kLeft = 2;
constexpr int kRight = 6;
const PickerKey kPickerKeys[] = {
    {SDLK_0, 0, kRight, 1}, {SDLK_1, 1, kRight, 1}, {SDLK_2, 2, kRight, 1}, {SDLK_3, 3, kRight, 1},
    {SDLK_4, 4, kRight, 1}, {SDLK_5, 5, kRight, 1}, {SDLK_6, 6, kRight, 1}, {SDLK_7, 7, kRight, 1},
    {SDLK_8, 8, kRight, 1}, {SDLK_9, 9, kRight, 1},
    // The first and the last digit: the picker has four.
    {SDLK_HOME, -1, kLeft, 3}, {SDLK_END, -1, kRight, 3},
};

// A hat's eight positions are the stick's eight directions.
struct HatButton {
    Uint8 position;
    int button;
};
const HatButton kHatButtons[] = {
    {SDL_HAT_UP, 0},   {SDL_HAT_LEFTUP, 1},    {SDL_HAT_LEFT, 2},  {SDL_HAT_LEFTDOWN, 3},
    {SDL_HAT_DOWN, 4}, {SDL_HAT_RIGHTDOWN, 5}, {SDL_HAT_RIGHT, 6}, {SDL_HAT_RIGHTUP, 7},
};

// A row with a modifier holds only while it is held; a plain row holds whatever is.
template <typename Row>
bool modifierHolds(const Row& row, SDLMod modifiers)
{
    return row.modifier == KMOD_NONE || (modifiers & row.modifier) != 0;
}

} // namespace

KeyMap keyMap()
{
    return {kKeyButtons, static_cast<int>(sizeof(kKeyButtons) / sizeof(kKeyButtons[0]))};
}

int buttonForKey(SDLKey key, SDLMod modifiers)
{
    for (const KeyButton& row : kKeyButtons) {
        if (row.key == key && modifierHolds(row, modifiers))
            return row.button;
    }
    return -1;
}

WheelMap wheelMap()
{
    return {kWheelButtons, static_cast<int>(sizeof(kWheelButtons) / sizeof(kWheelButtons[0]))};
}

int buttonForWheel(Uint8 mouseButton, SDLMod modifiers)
{
    for (const WheelButton& row : kWheelButtons) {
        if (row.mouseButton == mouseButton && modifierHolds(row, modifiers))
            return row.button;
    }
    return -1;
}

WindowKeyMap windowKeyMap()
{
    return {kWindowKeys, static_cast<int>(sizeof(kWindowKeys) / sizeof(kWindowKeys[0]))};
}

WindowAction windowActionForKey(SDLKey key, SDLMod modifiers)
{
    for (const WindowKey& row : kWindowKeys) {
        if (row.key == key && modifierHolds(row, modifiers))
            return row.action;
    }
    return WindowAction::Nothing;
}

const PickerKey* pickerKeyFor(SDLKey key)
{
    for (const PickerKey& row : kPickerKeys) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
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

bool translateKeyPress(SDL_Event* event, SDLMod held)
{
    int button = -1;
    if (event->type == SDL_KEYDOWN)
        button = buttonForKey(event->key.keysym.sym, event->key.keysym.mod);
    else if (event->type == SDL_MOUSEBUTTONDOWN)
        button = buttonForWheel(event->button.button, held);
    else if (event->type == SDL_JOYHATMOTION)
        button = buttonForHat(event->jhat.value);
    if (button < 0)
        return false;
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
