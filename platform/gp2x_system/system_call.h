#pragma once
// System calls of Linux 2.4 on ARM, old ABI: the number is in the swi
// instruction itself, the arguments in r0 to r5, the result (or minus the
// error number) comes back in r0. Device builds only.

#include "platform/gp2x_system/system_call_numbers.h"

template <int number>
inline long systemCall(long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0)
{
    register long r0 asm("r0") = a;
    register long r1 asm("r1") = b;
    register long r2 asm("r2") = c;
    register long r3 asm("r3") = d;
    register long r4 asm("r4") = e;
    register long r5 asm("r5") = f;
    asm volatile("swi %[call]"
                 : "+r"(r0)
                 : [call] "i"(GP2X_OLD_ABI_BASE + number), "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5)
                 : "memory", "cc");
    return r0;
}

#define GP2X_CALL(name, ...) systemCall<GP2X_SYS_##name>(__VA_ARGS__)

// A kernel result as a C library result: -1 with errno set (in newlib's
// numbers) for an error, the value otherwise.
long libraryResult(long kernelResult);

// For what the layer does not provide: says so on stderr, naming it, and
// fails with ENOSYS.
long unavailable(const char* name);
