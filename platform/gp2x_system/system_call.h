#pragma once
// System calls of Linux 2.4 on ARM, old ABI: the number is in the swi
// instruction itself, the arguments in r0 to r5, the result (or minus the
// error number) comes back in r0. Device builds only.

#include <type_traits>

#include "platform/gp2x_system/system_call_numbers.h"

// An argument as the register word the kernel reads: a pointer by its
// address, an integer or enum by its value.
template <typename Argument>
long callWord(Argument argument)
{
    if constexpr (std::is_null_pointer_v<Argument>)
        return 0;
    else if constexpr (std::is_pointer_v<Argument>)
        return reinterpret_cast<long>(argument);
    else
        return static_cast<long>(argument);
}

// The kernel's own result: the value, or minus its error number.
template <int number, typename... Arguments>
inline long systemCall(Arguments... arguments)
{
    static_assert(sizeof...(Arguments) <= 6, "a system call takes at most six words");
    const long words[6] = {callWord(arguments)...};
    register long r0 asm("r0") = words[0];
    register long r1 asm("r1") = words[1];
    register long r2 asm("r2") = words[2];
    register long r3 asm("r3") = words[3];
    register long r4 asm("r4") = words[4];
    register long r5 asm("r5") = words[5];
    asm volatile("swi %[call]"
                 : "+r"(r0)
                 : [call] "i"(GP2X_OLD_ABI_BASE + number), "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5)
                 : "memory", "cc");
    return r0;
}

// A kernel result as a C library result: -1 with errno set (in newlib's
// numbers) for an error, the value otherwise.
long libraryResult(long kernelResult);

// The call as a C library function makes it: what libraryResult() gives.
template <int number, typename... Arguments>
inline long libraryCall(Arguments... arguments)
{
    return libraryResult(systemCall<number>(arguments...));
}

// GP2X_CALL: the kernel's result, for calls that cannot fail or whose
// errors are looked at by hand. GP2X_LIBRARY_CALL: the C library's.
#define GP2X_CALL(name, ...) systemCall<GP2X_SYS_##name>(__VA_ARGS__)
#define GP2X_LIBRARY_CALL(name, ...) libraryCall<GP2X_SYS_##name>(__VA_ARGS__)

// For what the layer does not provide: says so on stderr, naming it, and
// fails with ENOSYS.
long unavailable(const char* name);

// Writes a text to a descriptor straight through the kernel, for reports
// made where stdio may not be usable.
void writeText(int descriptor, const char* text);
