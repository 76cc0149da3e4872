#include <gtest/gtest.h>

#include "platform/gp2x_buttons.h"

namespace {
// Nothing held: every bit high.
constexpr Gp2xButtonRegisters kIdle = {0xFFFF, 0xFFFF, 0xFFFF};

Gp2xButtonRegisters holding(int registerOffset, int bit)
{
    Gp2xButtonRegisters registers = kIdle;
    uint16_t* value = registerOffset == kButtonRegisterC   ? &registers.c
                      : registerOffset == kButtonRegisterD ? &registers.d
                                                           : &registers.m;
    *value = static_cast<uint16_t>(*value & ~(1u << bit));
    return registers;
}
} // namespace

TEST(Gp2xButtons, EachButtonBitHoldsItsJoystickButtonAlone)
{
    struct Case {
        int registerOffset, bit, button;
    };
    const Case cases[] = {
        {kButtonRegisterM, 0, 0},   {kButtonRegisterM, 1, 1},   {kButtonRegisterM, 2, 2},
        {kButtonRegisterM, 3, 3},   {kButtonRegisterM, 4, 4},   {kButtonRegisterM, 5, 5},
        {kButtonRegisterM, 6, 6},   {kButtonRegisterM, 7, 7},   {kButtonRegisterC, 8, 8},
        {kButtonRegisterC, 9, 9},   {kButtonRegisterC, 10, 10}, {kButtonRegisterC, 11, 11},
        {kButtonRegisterC, 12, 12}, {kButtonRegisterC, 13, 13}, {kButtonRegisterC, 14, 14},
        {kButtonRegisterC, 15, 15}, {kButtonRegisterD, 7, 16},  {kButtonRegisterD, 6, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button));
        EXPECT_EQ(gp2xHeldButtons(holding(c.registerOffset, c.bit)), 1u << c.button);
    }
}

TEST(Gp2xButtons, IdleRegistersAndOtherBitsHoldNothing)
{
    EXPECT_EQ(gp2xHeldButtons(kIdle), 0u);
    // Bits that belong to no button of the joystick held low: the low byte
    // of C, the high byte of M, and of D all but the volume keys (bit 11,
    // the stick's push, among them: the reader has no use for it).
    EXPECT_EQ(gp2xHeldButtons({0xFF00, 0x00C0, 0x00FF}), 0u);
    // All low: every one of the eighteen held.
    EXPECT_EQ(gp2xHeldButtons({0, 0, 0}), (1u << kGp2xButtonCount) - 1);
}

TEST(Gp2xButtons, APressIsCountedOnceAndAReleaseIsNoPress)
{
    const uint32_t b = 1u << 13, start = 1u << 8, down = 1u << 4;
    struct Case {
        const char* what;
        uint32_t before, now, pressed, released;
    };
    const Case cases[] = {
        {"nothing held", 0, 0, 0, 0},
        {"B goes down", 0, b, b, 0},
        {"B held on", b, b, 0, 0},
        {"B comes up", b, 0, 0, b},
        {"Start joins B", b, b | start, start, 0},
        {"B and Start swap for Down", b | start, down, down, b | start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gp2xButtonChanges changes = gp2xButtonChanges(c.before, c.now);
        EXPECT_EQ(changes.pressed, c.pressed);
        EXPECT_EQ(changes.released, c.released);
    }
}
