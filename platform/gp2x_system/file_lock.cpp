/*
 * Translates record locks between two numberings, and between a struct and the 16 bytes exchanged
 * with the kernel. Commands and types are looked up in small tables of pairs, types in both
 * directions. toRecord() and fromRecord() undo each other for values that fit their fields; both
 * work byte by byte, low byte first, whatever the host's own order.
 */
#include "platform/gp2x_system/file_lock.h"

namespace {

struct Pair {
    int newlib;
    int kernel;
};

constexpr Pair kCommands[] = {{newlib_lock::kGet, kernel_lock::kGet},
                              {newlib_lock::kSet, kernel_lock::kSet},
                              {newlib_lock::kSetWait, kernel_lock::kSetWait}};
constexpr Pair kTypes[] = {{newlib_lock::kRead, kernel_lock::kRead},
                           {newlib_lock::kWrite, kernel_lock::kWrite},
                           {newlib_lock::kUnlock, kernel_lock::kUnlock}};

template <size_t n>
int kernelOf(const Pair (&pairs)[n], int newlib)
{
    // The numberings overlap, so a value must be translated just once: newlib's command 9 gives 7,
    // and 7 passed in again would give 5.
    for (const Pair& pair : pairs)
        if (pair.newlib == newlib)
            return pair.kernel;
    // Callers must test for a negative result, not for zero: 0 is the kernel's read lock.
    return -1;
}

// Offsets in the record.
constexpr size_t kType = 0;
constexpr size_t kWhence = 2;
constexpr size_t kStart = 4;
constexpr size_t kLength = 8;
constexpr size_t kPid = 12;

void put(unsigned char* record, size_t offset, uint32_t value, size_t width)
{
    // Bits above `width` bytes are dropped, so -1 in two bytes is ff ff.
    for (size_t i = 0; i < width; ++i)
        record[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t get(const unsigned char* record, size_t offset, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(record[offset + i]) << (8 * i);
    return value;
}

} // namespace

int kernelLockCommand(int newlibCommand)
{
    return kernelOf(kCommands, newlibCommand);
}

int kernelLockType(int newlibType)
{
    return kernelOf(kTypes, newlibType);
}

int newlibLockType(int kernelType)
{
    for (const Pair& pair : kTypes)
        if (pair.kernel == kernelType)
            return pair.newlib;
    return -1;
}

void KernelFileLock::toRecord(unsigned char* record) const
{
    put(record, kType, static_cast<uint32_t>(type), 2);
    put(record, kWhence, static_cast<uint32_t>(whence), 2);
    put(record, kStart, static_cast<uint32_t>(start), 4);
    put(record, kLength, static_cast<uint32_t>(length), 4);
    put(record, kPid, static_cast<uint32_t>(pid), 4);
}

KernelFileLock KernelFileLock::fromRecord(const unsigned char* record)
{
    KernelFileLock lock;
    // The cast to 16 bits brings the sign back: ff ff is read as 65535 and becomes -1.
    lock.type = static_cast<int16_t>(get(record, kType, 2));
    lock.whence = static_cast<int16_t>(get(record, kWhence, 2));
    lock.start = static_cast<int32_t>(get(record, kStart, 4));
    lock.length = static_cast<int32_t>(get(record, kLength, 4));
    lock.pid = static_cast<int32_t>(get(record, kPid, 4));
    return lock;
}
