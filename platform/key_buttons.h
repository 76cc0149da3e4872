#pragma once

#include <SDL.h>

// A desktop has no GP2X joystick. These turn key presses into the joystick
// button events that the device delivers, before the input loop looks at
// them, so the loop's one button table serves both. A real gamepad needs no
// help: SDL numbers its buttons like the device's.

// One key that stands for a button.
struct KeyButton {
    SDLKey key;
    int button;
};

// This build's key map: the host's stand-ins, no rows on the device.
struct KeyMap {
    const KeyButton* rows;
    int count;
};
KeyMap keyMap();

// The GP2X button number for a key, or -1 when the key stands for none.
int buttonForKey(SDLKey key);

// Rewrites a key press that stands for a button into that button's
// SDL_JOYBUTTONDOWN on joystick 0 and returns true; leaves every other event
// alone. The device build rewrites nothing.
bool translateKeyPress(SDL_Event* event);
