// Memory: the heap's growth by brk(), with the device's ceiling, mappings by
// mmap2(), and the sizes sysconf() gives.

#include <cerrno>
#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/gp2x_system/system_call.h"

namespace {

constexpr long kPageSize = 4096;

} // namespace

extern "C" {

// The heap grows no further than heap_ceiling.cpp says, in the programs
// that link it; without it, as far as the kernel lets it.
extern const ptrdiff_t gp2x_heap_ceiling __attribute__((weak));

// The heap's furthest extent so far, for gp2x_heap_peak(): malloc gives
// memory back at the top, so the break alone says only where it is now.
static ptrdiff_t heapPeak = 0;
// Growths refused at the ceiling, for gp2x_heap_refusals(): a decode that
// failed after one failed for memory.
static unsigned long heapRefusals = 0;

void* _sbrk(ptrdiff_t increment)
{
    static char* start = nullptr;
    static char* current = nullptr;
    if (current == nullptr)
        start = current = reinterpret_cast<char*>(GP2X_CALL(brk, 0));
    if (&gp2x_heap_ceiling != nullptr && increment > gp2x_heap_ceiling - (current - start)) {
        ++heapRefusals;
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    char* wanted = current + increment;
    // brk() answers with the break it has: the old one when it refuses.
    char* got = reinterpret_cast<char*>(GP2X_CALL(brk, wanted));
    if (got != wanted) {
        ++heapRefusals;
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    char* previous = current;
    current = wanted;
    if (current - start > heapPeak)
        heapPeak = current - start;
    return previous;
}

size_t gp2x_heap_peak()
{
    return static_cast<size_t>(heapPeak);
}

unsigned long gp2x_heap_refusals()
{
    return heapRefusals;
}

void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset)
{
    if (offset % kPageSize != 0) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    // A 32-bit off_t carries offsets past 2 GiB (the register window at
    // 0xC0000000 among them) as negative numbers: the kernel's are unsigned.
    const unsigned long page = static_cast<unsigned long>(offset) / kPageSize;
    long result = GP2X_CALL(mmap2, address, length, protection, flags, descriptor, page);
    // A mapping may lie above 2 GiB, where the address is negative as a long.
    if (result < 0 && result > -4096) {
        libraryResult(result);
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(result);
}

int munmap(void* address, size_t length)
{
    return GP2X_LIBRARY_CALL(munmap, address, length);
}

long sysconf(int name)
{
    switch (name) {
    case _SC_OPEN_MAX:
        // Linux 2.4's default limit of descriptors per process.
        return 1024;
    case _SC_PAGESIZE:
        return kPageSize;
    default:
        errno = EINVAL;
        return -1;
    }
}

} // extern "C"
