/*
 * Turns three active-low registers into a mask of held buttons, and successive masks into a queue
 * of presses and releases. A table ties each button number to its register and bit. The latch is a
 * ring buffer that also remembers the held state its queued events lead to, so it must be started
 * before the first sample. Sampling compares against that state and appends; taking removes from
 * the front.
 */
#include "platform/gp2x_buttons.h"

namespace {

struct ButtonBit {
    int registerOffset;
    int bit;
};

// One row per joystick button, in button order.
const ButtonBit kButtonBits[kGp2xButtonCount] = {
    {kButtonRegisterM, 0},  // 0 Up
    {kButtonRegisterM, 1},  // 1 Up-Left
    {kButtonRegisterM, 2},  // 2 Left
    {kButtonRegisterM, 3},  // 3 Down-Left
    {kButtonRegisterM, 4},  // 4 Down
    {kButtonRegisterM, 5},  // 5 Down-Right
    {kButtonRegisterM, 6},  // 6 Right
    {kButtonRegisterM, 7},  // 7 Up-Right
    {kButtonRegisterC, 8},  // 8 Start
    {kButtonRegisterC, 9},  // 9 Select
    {kButtonRegisterC, 10}, // 10 L
    {kButtonRegisterC, 11}, // 11 R
    {kButtonRegisterC, 12}, // 12 A
    {kButtonRegisterC, 13}, // 13 B
    {kButtonRegisterC, 14}, // 14 X
    {kButtonRegisterC, 15}, // 15 Y
    {kButtonRegisterD, 7},  // 16 Volume up
    {kButtonRegisterD, 6},  // 17 Volume down
};

uint16_t registerValue(const Gp2xButtonRegisters& registers, int offset)
{
    switch (offset) {
    case kButtonRegisterC:
        return registers.c;
    case kButtonRegisterD:
        return registers.d;
    default:
        return registers.m;
    }
}

} // namespace

extern "C" uint32_t gp2xHeldButtons(Gp2xButtonRegisters registers)
{
    uint32_t held = 0;
    for (int button = 0; button < kGp2xButtonCount; ++button) {
        const ButtonBit& row = kButtonBits[button];
        // The bit is clear while the button is down, so a register reading 0xFFFE holds only bit
        // 0's button.
        if ((registerValue(registers, row.registerOffset) & (1u << row.bit)) == 0)
            held |= 1u << button;
    }
    return held;
}

extern "C" Gp2xButtonChanges gp2xButtonChanges(uint32_t heldBefore, uint32_t heldNow)
{
    return {heldNow & ~heldBefore, heldBefore & ~heldNow};
}

extern "C" void gp2xLatchStart(Gp2xButtonLatch* latch, uint32_t held)
{
    latch->held = held;
    latch->first = 0;
    latch->count = 0;
}

extern "C" void gp2xLatchSample(Gp2xButtonLatch* latch, uint32_t heldNow)
{
    const Gp2xButtonChanges changes = gp2xButtonChanges(latch->held, heldNow);
    const uint32_t changed = changes.pressed | changes.released;
    // Stopping at a full queue loses nothing, because held keeps the old state of the buttons not
    // reached.
    for (int button = 0; button < kGp2xButtonCount && latch->count < kGp2xLatchCapacity; ++button) {
        const uint32_t bit = 1u << button;
        if ((changed & bit) == 0)
            continue;
        // The next free slot, wrapping round: first 62 and count 3 give 65 % 64 = 1.
        Gp2xButtonEvent& event = latch->events[(latch->first + latch->count) % kGp2xLatchCapacity];
        event.button = static_cast<uint8_t>(button);
        event.pressed = (changes.pressed & bit) != 0;
        latch->count += 1;
        // Flips only the button just queued, so held always matches the events handed out.
        latch->held ^= bit;
    }
}

extern "C" int gp2xLatchTake(Gp2xButtonLatch* latch, Gp2xButtonEvent* event)
{
    if (latch->count == 0)
        return 0;
    *event = latch->events[latch->first];
    latch->first = (latch->first + 1) % kGp2xLatchCapacity;
    latch->count -= 1;
    return 1;
}
