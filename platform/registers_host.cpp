#include "platform/registers.h"

#include <sys/mman.h>

// A desktop has no register block: the window is never opened, so the
// context's sync wait returns at once.

int openRegisterMemory()
{
    return -1;
}

void* mapRegisterWindow(int)
{
    return MAP_FAILED;
}

void unmapRegisterWindow(void*) {}

void closeRegisterMemory(int) {}
