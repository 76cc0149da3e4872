#pragma once

#include <cstdint>

// What each GP2X joystick button does. The handlers decide by the mode
// whether they move the page or edit the picker.
enum class ButtonAction {
    Nothing,
    Up,
    Down,
    Left,
    Right,
    Quit,
    PageBack,
    PageForward,
    ToggleMode,
    CancelPicker,
    FineScroll,
    ZoomIn,
    ZoomOut,
};

// Button number -> action, in button order. The diagonals act as the
// vertical direction they contain and never scroll sideways.
inline constexpr ButtonAction kButtonActions[] = {
    ButtonAction::Up,           // 0 Up
    ButtonAction::Up,           // 1 Up-Left
    ButtonAction::Left,         // 2 Left
    ButtonAction::Down,         // 3 Down-Left
    ButtonAction::Down,         // 4 Down
    ButtonAction::Down,         // 5 Down-Right
    ButtonAction::Right,        // 6 Right
    ButtonAction::Up,           // 7 Up-Right
    ButtonAction::Quit,         // 8 Start
    ButtonAction::Nothing,      // 9 Select
    ButtonAction::PageBack,     // 10 L
    ButtonAction::PageForward,  // 11 R
    ButtonAction::Nothing,      // 12 A
    ButtonAction::ToggleMode,   // 13 B
    ButtonAction::CancelPicker, // 14 X
    ButtonAction::FineScroll,   // 15 Y
    ButtonAction::ZoomIn,       // 16 Volume up
    ButtonAction::ZoomOut,      // 17 Volume down
};

constexpr int32_t kButtonCount = sizeof(kButtonActions) / sizeof(kButtonActions[0]);

// Nothing for any number past the table.
constexpr ButtonAction actionForButton(int32_t button)
{
    return button >= 0 && button < kButtonCount ? kButtonActions[button] : ButtonAction::Nothing;
}

// Carries out one press: the handler on g_app with the screen's current
// step, or the fine-scroll toggle on g_screen.
void pressButton(int32_t button);
