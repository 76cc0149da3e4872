/*
 * Steps through a buffer of packed, variable-length directory records, one per call, checking each
 * against the bytes left. The caller's offset and entry change only on success, and the name
 * points into the buffer, so it lasts until the buffer is refilled.
 */
#include "platform/gp2x_system/directory_entries.h"

#include <cstring>

namespace {

constexpr size_t kInode = 0;
constexpr size_t kRecordLength = 16;
constexpr size_t kType = 18;
constexpr size_t kName = 19;

uint64_t littleEndian(const unsigned char* p, size_t bytes)
{
    uint64_t value = 0;
    // Highest byte first: 18 01 (hex) gives 0x01, then 0x0118, which is 280.
    for (size_t i = bytes; i-- > 0;)
        value = value << 8 | p[i];
    return value;
}

} // namespace

bool DirectoryEntry::next(const unsigned char* buffer, size_t length, size_t* offset, DirectoryEntry* entry)
{
    size_t at = *offset;
    // `at` is compared first because length - at would wrap around below zero.
    if (at >= length || length - at < kName + 1)
        return false;
    const unsigned char* record = buffer + at;
    size_t recordLength = static_cast<size_t>(littleEndian(record + kRecordLength, 2));
    if (recordLength < kName + 1 || recordLength > length - at)
        return false;
    const char* name = reinterpret_cast<const char*>(record + kName);
    const void* end = memchr(name, '\0', recordLength - kName);
    if (end == nullptr)
        return false;
    entry->inode = littleEndian(record + kInode, 8);
    entry->type = record[kType];
    entry->name = name;
    entry->nameLength = static_cast<size_t>(static_cast<const char*>(end) - name);
    *offset = at + recordLength;
    return true;
}
