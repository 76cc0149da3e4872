#pragma once

// The GP2X's hardware register block: 64 KiB of physical memory at 0xC0000000,
// reached through "/dev/mem". Only the device build maps it; on any other
// machine that physical range belongs to other hardware, so there the window
// is simply absent and drawing never waits for the display sync. The device's
// SDL maps it too, for the buttons (C linkage for its C drivers).

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kRegisterWindowSize = 0x10000 };

// Opens the register memory read-write; -1 when there is none.
int openRegisterMemory(void);

// Maps the register window shared and read-write; MAP_FAILED on failure.
void* mapRegisterWindow(int fd);

void unmapRegisterWindow(void* base);
void closeRegisterMemory(int fd);

#ifdef __cplusplus
}
#endif
