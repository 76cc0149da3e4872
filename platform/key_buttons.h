#pragma once

#include <SDL.h>

// A desktop has no GP2X joystick. These turn key presses, the mouse wheel
// and a gamepad's hat into the joystick button events that the device
// delivers, before the input loop looks at them, so the loop's one button
// table serves both. A gamepad's buttons keep their numbers.

// One key that stands for a button; with a modifier (Shift), only while that
// modifier is held, and then before the same key's plain row.
struct KeyButton {
    SDLKey key;
    SDLMod modifier;
    int button;
};

// This build's key map: the host's stand-ins, no rows on the device.
struct KeyMap {
    const KeyButton* rows;
    int count;
};
KeyMap keyMap();

// The GP2X button number for a key pressed with `modifiers` held, or -1 when
// it stands for none.
int buttonForKey(SDLKey key, SDLMod modifiers = KMOD_NONE);

// The button a turn of the mouse wheel (SDL's mouse buttons 4 and 5) or a
// gamepad hat's position (SDL_HAT_*) stands for, or -1.
int buttonForWheel(Uint8 mouseButton);
int buttonForHat(Uint8 position);

// Rewrites a key press, a turn of the wheel or a hat's move that stands for a
// button into that button's SDL_JOYBUTTONDOWN on joystick 0 and returns
// true; leaves every other event alone. The device build rewrites nothing.
bool translateKeyPress(SDL_Event* event);

// A held key is one press. SDL tells the X server's repeats of a held key
// from a release and a new press only when both have arrived together, which
// a busy desktop does not promise; asked to, the X server repeats the press
// alone, and SDL drops a press of a key that is already down. Called once the
// window is open; nothing on the device or without X.
void holdKeysAsOnePress();
