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

int buttonForWheel(Uint8)
{
    return -1;
}

int buttonForHat(Uint8)
{
    return -1;
}

bool translateKeyPress(SDL_Event*)
{
    return false;
}

void holdKeysAsOnePress()
{
}
