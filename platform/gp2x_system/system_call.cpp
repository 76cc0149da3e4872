// What every call of the layer shares: its result in newlib's terms, and the
// report of what the layer lacks.

#include <cerrno>
#include <cstring>

#include "platform/gp2x_system/error_numbers.h"
#include "platform/gp2x_system/system_call.h"

#define X(name, kernel, newlib) static_assert(newlib == name, "newlib's " #name);
GP2X_ERROR_NUMBERS
#undef X

long libraryResult(long kernelResult)
{
    if (kernelResult < 0 && kernelResult > -4096) {
        errno = newlibErrorNumber(static_cast<int>(-kernelResult));
        return -1;
    }
    return kernelResult;
}

void writeText(int descriptor, const char* text)
{
    GP2X_CALL(write, descriptor, text, strlen(text));
}

long unavailable(const char* name)
{
    writeText(2, "gp2x_system: ");
    writeText(2, name);
    writeText(2, "() is not available on this device\n");
    errno = ENOSYS;
    return -1;
}
