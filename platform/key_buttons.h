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

// One turn of the mouse wheel that stands for a button; with a modifier
// (Ctrl), only while it is held, and then before the plain row.
struct WheelButton {
    Uint8 mouseButton; // SDL_BUTTON_WHEELUP or SDL_BUTTON_WHEELDOWN
    SDLMod modifier;
    int button;
};
struct WheelMap {
    const WheelButton* rows;
    int count;
};
WheelMap wheelMap();

// The button a turn of the mouse wheel (SDL's mouse buttons 4 and 5) with
// `modifiers` held or a gamepad hat's position (SDL_HAT_*) stands for, or -1.
int buttonForWheel(Uint8 mouseButton, SDLMod modifiers = KMOD_NONE);
int buttonForHat(Uint8 position);

// Keys a desktop's window keeps for itself, which stand for no button: full
// screen on and off, and the key table shown until the next key.
enum class WindowAction { Nothing, FullScreen, Help };
struct WindowKey {
    SDLKey key;
    SDLMod modifier; // as in KeyButton
    WindowAction action;
};
struct WindowKeyMap {
    const WindowKey* rows;
    int count;
};
WindowKeyMap windowKeyMap();
WindowAction windowActionForKey(SDLKey key, SDLMod modifiers = KMOD_NONE);

// Keys that act in the page picker alone, as presses of the picker's own
// buttons: a digit sets the digit under the cursor (Up or Down until it
// shows, or until the page range stops it), then the cursor moves
// `cursorPresses` times by `cursorButton`. In a page they do nothing.
struct PickerKey {
    SDLKey key;
    int digit; // -1: the digit stays
    int cursorButton;
    int cursorPresses;
};
// The row of `key`, or null.
const PickerKey* pickerKeyFor(SDLKey key);

// Rewrites a key press, a turn of the wheel or a hat's move that stands for a
// button into that button's SDL_JOYBUTTONDOWN on joystick 0 and returns
// true; leaves every other event alone. A wheel's event carries no
// modifiers: `held` says which are held down now (SDL_GetModState). The
// device build rewrites nothing.
bool translateKeyPress(SDL_Event* event, SDLMod held = KMOD_NONE);

// A held key is one press. SDL tells the X server's repeats of a held key
// from a release and a new press only when both have arrived together, which
// a busy desktop does not promise; asked to, the X server repeats the press
// alone, and SDL drops a press of a key that is already down. Called once the
// window is open; nothing on the device or without X.
void holdKeysAsOnePress();
