#include <gtest/gtest.h>

#include <string>
#include <vector>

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

namespace {
std::string eventsText(Gp2xButtonLatch& latch)
{
    std::string text;
    Gp2xButtonEvent event;
    while (gp2xLatchTake(&latch, &event))
        text += (event.pressed ? "+" : "-") + std::to_string(event.button) + " ";
    return text;
}
} // namespace

// Samples (what is held at each) between two takes, and the changes taken:
// +n for a press of button n, -n for its release.
TEST(Gp2xButtons, TheLatchKeepsEveryTapBetweenPollsInOrder)
{
    const uint32_t down = 1u << 4, r = 1u << 11, b = 1u << 13;
    struct Case {
        const char* what;
        uint32_t heldAtStart;
        std::vector<uint32_t> samples;
        std::string taken;
    };
    const Case cases[] = {
        {"nothing", 0, {0, 0, 0}, ""},
        {"a tap", 0, {0, down, 0, 0}, "+4 -4 "},
        {"held still: one press", 0, {down, down, down, down}, "+4 "},
        {"two taps of one button", 0, {down, 0, down, 0}, "+4 -4 +4 -4 "},
        {"two buttons, in the order pressed", 0, {r, r | down, down, 0}, "+11 +4 -11 -4 "},
        {"at once: by button number", 0, {b | down, 0}, "+4 +13 -4 -13 "},
        {"held at the start: no press until pressed again", down, {down, 0, down}, "-4 +4 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gp2xButtonLatch latch;
        gp2xLatchStart(&latch, c.heldAtStart);
        for (uint32_t held : c.samples)
            gp2xLatchSample(&latch, held);
        EXPECT_EQ(eventsText(latch), c.taken);
        EXPECT_EQ(eventsText(latch), "") << "taken twice";
    }
}

// A full queue drops nothing for good: a change waits for the sample after
// room is made, and no release comes without its press.
TEST(Gp2xButtons, AFullLatchKeepsAChangeForTheSampleAfterRoomIsMade)
{
    const uint32_t down = 1u << 4, up = 1u << 0;
    Gp2xButtonLatch latch;
    gp2xLatchStart(&latch, 0);
    for (int i = 0; i < kGp2xLatchCapacity / 2; ++i) {
        gp2xLatchSample(&latch, down);
        gp2xLatchSample(&latch, 0);
    }
    ASSERT_EQ(latch.count, static_cast<unsigned>(kGp2xLatchCapacity));
    gp2xLatchSample(&latch, up); // no room: waits
    Gp2xButtonEvent event;
    for (int i = 0; i < kGp2xLatchCapacity; ++i) {
        ASSERT_TRUE(gp2xLatchTake(&latch, &event));
        EXPECT_EQ(event.button, 4);
        EXPECT_EQ(event.pressed, i % 2 == 0 ? 1 : 0);
    }
    EXPECT_FALSE(gp2xLatchTake(&latch, &event));
    gp2xLatchSample(&latch, up); // still held: now seen
    EXPECT_EQ(eventsText(latch), "+0 ");
}
