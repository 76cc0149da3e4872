#pragma once

#include <array>
#include <SDL.h>
#include <cstdint>

#include "app/app_context.h"

// Which step a button hands its handler: the screen's current vertical or
// horizontal step, the coarse vertical step whatever the fine scrolling
// (L and R before they turn the page), or none.
enum class Step { None, Vertical, Horizontal, CoarseVertical };

// What a GP2X joystick button does: the handler it calls on g_app and the
// step it passes (the handlers decide by the mode whether they move the page
// or edit the picker), with the button's name and a short account of what it
// does for the splash picture's list of controls. A button without a handler
// does nothing and has no account.
struct Binding {
    const char* button;
    void (AppContext::*handler)(int32_t step);
    Step step;
    const char* action;
};

// One row per button, in button order. A new action is one row and one
// handler. The diagonals act as the vertical direction they contain and
// never scroll sideways.
inline constexpr Binding kBindings[] = {
    {"Up", &AppContext::onUp, Step::Vertical, "scroll"},
    {"Up-Left", &AppContext::onUp, Step::Vertical, "scroll up"},
    {"Left", &AppContext::onLeft, Step::Horizontal, "scroll"},
    {"Down-Left", &AppContext::onDown, Step::Vertical, "scroll down"},
    {"Down", &AppContext::onDown, Step::Vertical, "scroll"},
    {"Down-Right", &AppContext::onDown, Step::Vertical, "scroll down"},
    {"Right", &AppContext::onRight, Step::Horizontal, "scroll"},
    {"Up-Right", &AppContext::onUp, Step::Vertical, "scroll up"},
    {"Start", &AppContext::onQuit, Step::None, "quit"},
    {"Select", nullptr, Step::None, nullptr},
    {"L", &AppContext::onPageBack, Step::CoarseVertical, "page back"},
    {"R", &AppContext::onPageForward, Step::CoarseVertical, "page forward"},
    {"A", nullptr, Step::None, nullptr},
    {"B", &AppContext::onToggleMode, Step::None, "page picker / go"},
    {"X", &AppContext::onCancelPicker, Step::None, "cancel picker"},
    {"Y", &AppContext::onFineScroll, Step::None, "fine scroll"},
    {"Volume up", &AppContext::onZoomIn, Step::None, "zoom in"},
    {"Volume down", &AppContext::onZoomOut, Step::None, "zoom out"},
};

constexpr int32_t kButtonCount = sizeof(kBindings) / sizeof(kBindings[0]);

// The row of a button; a number past the table does nothing.
constexpr Binding bindingForButton(int32_t button)
{
    return button >= 0 && button < kButtonCount ? kBindings[button]
                                                : Binding{"", nullptr, Step::None, nullptr};
}

// The names and accounts alone, for programs that describe the buttons
// without linking the viewer (the splash picture, the key map's tests). Taken
// once in a constant expression (`constexpr auto texts = buttonTexts();`),
// they reference no handler.
struct ButtonText {
    const char* button;
    const char* action;
};
constexpr std::array<ButtonText, kButtonCount> buttonTexts()
{
    std::array<ButtonText, kButtonCount> texts{};
    for (int32_t i = 0; i < kButtonCount; ++i)
        texts[i] = {kBindings[i].button, kBindings[i].action};
    return texts;
}

// Carries out one press: the button's handler on g_app with its step.
void pressButton(int32_t button);

// Carries out a key that acts in the page picker alone (a digit, Home, End)
// as the presses of the picker's buttons that would do the same.
void typePickerKey(SDLKey key);
