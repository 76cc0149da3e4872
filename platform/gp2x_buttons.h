#pragma once

// The GP2X's buttons as its GPIO registers show them, and the presses they
// make. The joystick driver inside the device's SDL reads the three 16-bit
// registers of the register window on every event poll and hands them here;
// the decoding itself touches no hardware, so the host tests call it.
// C linkage: SDL's driver side is C.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Byte offsets in the register window of the pin-level registers of GPIO
// ports C, D and M, which hold the button bits.
// A bit is 0 while its button is held (active low).
enum {
    kButtonRegisterC = 0x1184, // Start, Select, L, R, A, B, X, Y
    kButtonRegisterD = 0x1186, // the volume keys
    kButtonRegisterM = 0x1198, // the stick's eight switches
};

// Joystick 0's buttons, numbered as the input loop's button table counts them.
enum { kGp2xButtonCount = 18 };

// The three registers as read at one poll.
typedef struct Gp2xButtonRegisters {
    uint16_t c; // at kButtonRegisterC
    uint16_t d; // at kButtonRegisterD
    uint16_t m; // at kButtonRegisterM
} Gp2xButtonRegisters;

// What is held: bit n set while button n is down.
uint32_t gp2xHeldButtons(Gp2xButtonRegisters registers);

// From one poll to the next: the buttons that went down and those that came up.
typedef struct Gp2xButtonChanges {
    uint32_t pressed;
    uint32_t released;
} Gp2xButtonChanges;

Gp2xButtonChanges gp2xButtonChanges(uint32_t heldBefore, uint32_t heldNow);

// Presses and releases latched between the reader's looks for events: the
// joystick driver samples the registers every 10 ms from a timer signal
// while a page renders, and queues each change it sees, in the order seen;
// the next event poll takes them all, so a tap shorter than a redraw is one
// press after it and a button held still is one press however long. The
// handler and the poll never run at once (the poll stops the timer first).
typedef struct Gp2xButtonEvent {
    uint8_t button;
    uint8_t pressed; // 1: went down, 0: came up
} Gp2xButtonEvent;

enum { kGp2xLatchCapacity = 64 };

typedef struct Gp2xButtonLatch {
    uint32_t held; // as the last sample left it
    unsigned first, count;
    Gp2xButtonEvent events[kGp2xLatchCapacity];
} Gp2xButtonLatch;

// Starts from what is held now: a button already down is no press.
void gp2xLatchStart(Gp2xButtonLatch* latch, uint32_t held);
// Queues each change from the last sample, by button number. With the queue
// full a change waits: the sample after room is made sees it still.
void gp2xLatchSample(Gp2xButtonLatch* latch, uint32_t heldNow);
// Takes the oldest change into `event`; 0 when there is none.
int gp2xLatchTake(Gp2xButtonLatch* latch, Gp2xButtonEvent* event);

#ifdef __cplusplus
}
#endif
