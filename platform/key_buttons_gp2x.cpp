#include "platform/key_buttons.h"

// The device has its own joystick and no keyboard: keys stand for nothing.

KeyMap keyMap()
{
    return {nullptr, 0};
}

int buttonForKey(SDLKey, SDLMod)
{
    return -1;
}

WheelMap wheelMap()
{
    return {nullptr, 0};
}

int buttonForWheel(Uint8, SDLMod)
{
    return -1;
}

WindowKeyMap windowKeyMap()
{
    return {nullptr, 0};
}

WindowAction windowActionForKey(SDLKey, SDLMod)
{
    return WindowAction::Nothing;
}

const PickerKey* pickerKeyFor(SDLKey)
{
    return nullptr;
}

int buttonForHat(Uint8)
{
    return -1;
}

bool translateKeyPress(SDL_Event*, SDLMod)
{
    return false;
}

void holdKeysAsOnePress()
{
}
