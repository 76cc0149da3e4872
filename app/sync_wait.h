#pragma once

#include <cstdint>

// The display sync flag is bit 0x10 of the 16-bit register at byte offset
// 0x1182 of the register window.
constexpr uint32_t kSyncRegisterOffset = 0x1182;
constexpr uint16_t kSyncFlag = 0x10;

// One frame of the display at 60 Hz. The flag rises once a frame, so a wait
// lasts at most one frame; a flag that has not risen after four (a display
// controller that is off or stuck) is given up on, and the picture is drawn
// without it rather than never.
constexpr int64_t kFrameMicroseconds = 16667;
constexpr int64_t kSyncWaitLimitMicroseconds = 4 * kFrameMicroseconds;

// Returns right after a rising edge of the sync flag: entered while the flag
// is set, it first lets the rest of that high phase pass. `readRegister`
// reads the register anew at every call, back to back, without sleeping.
// `now` gives a clock in microseconds; once it has run past the limit (or
// gone back, the clock being set) the wait ends without an edge. True when
// it saw the edge.
template <typename ReadRegister, typename Now>
bool waitForRisingEdge(ReadRegister readRegister, Now now)
{
    const int64_t start = now();
    auto overdue = [&] {
        const int64_t waited = now() - start;
        return waited < 0 || waited > kSyncWaitLimitMicroseconds;
    };
    while (readRegister() & kSyncFlag) {
        if (overdue())
            return false;
    }
    while (!(readRegister() & kSyncFlag)) {
        if (overdue())
            return false;
    }
    return true;
}
