#pragma once

#include <cstdint>

// The display sync flag is bit 0x10 of the 16-bit register at byte offset
// 0x1182 of the register window.
constexpr uint32_t kSyncRegisterOffset = 0x1182;
constexpr uint16_t kSyncFlag = 0x10;

// Returns right after a rising edge of the sync flag: entered while the flag
// is set, it first lets the rest of that high phase pass. `readRegister`
// reads the register anew at every call; there is no sleep and no time-out.
template <typename ReadRegister>
void waitForRisingEdge(ReadRegister readRegister)
{
    while (readRegister() & kSyncFlag) {
    }
    while (!(readRegister() & kSyncFlag)) {
    }
}
