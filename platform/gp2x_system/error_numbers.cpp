/*
 * Translates a kernel error number by searching a table expanded from the X list: 35 gives 45, and
 * 41, not listed, gives 5.
 */
#include "platform/gp2x_system/error_numbers.h"

namespace {

constexpr int kNewlibEio = 5;

struct ErrorPair {
    int kernel;
    int newlib;
};

constexpr ErrorPair kErrorPairs[] = {
#define X(name, kernel, newlib) {kernel, newlib},
    GP2X_ERROR_NUMBERS
#undef X
};

} // namespace

int newlibErrorNumber(int kernelError)
{
    for (const ErrorPair& pair : kErrorPairs)
        if (pair.kernel == kernelError)
            return pair.newlib;
    return kNewlibEio;
}
