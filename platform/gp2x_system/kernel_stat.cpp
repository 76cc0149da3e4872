/*
 * Turns the raw bytes of the kernel's stat64 record into a KernelStat. fromRecord() picks each
 * field out by its offset, through word() for 32-bit values and doubleWord() for 64-bit ones, so
 * neither the compiler's struct layout nor the buffer's alignment matters.
 */
#include "platform/gp2x_system/kernel_stat.h"

namespace {

// Offsets in Linux's struct stat64 for ARM's old ABI.
constexpr size_t kDevice = 0;
constexpr size_t kMode = 16;
constexpr size_t kLinks = 20;
constexpr size_t kUser = 24;
constexpr size_t kGroup = 28;
constexpr size_t kSpecialDevice = 32;
// 44 is no multiple of 8, so a struct that aligns its 64-bit fields to 8 bytes would look for the
// size in the wrong place.
constexpr size_t kSize = 44;
constexpr size_t kBlockSize = 52;
constexpr size_t kBlocks = 56;
constexpr size_t kAccessed = 64;
constexpr size_t kModified = 72;
constexpr size_t kChanged = 80;
constexpr size_t kInode = 88;

uint32_t word(const unsigned char* record, size_t offset)
{
    const unsigned char* p = record + offset;
    // The casts come before the shifts, because a byte of 0x80 or more shifted by 24 does not fit
    // a signed int. Bytes 00 10 00 00 give 4096.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t doubleWord(const unsigned char* record, size_t offset)
{
    return uint64_t(word(record, offset)) | uint64_t(word(record, offset + 4)) << 32;
}

} // namespace

KernelStat KernelStat::fromRecord(const unsigned char* record)
{
    KernelStat result;
    result.device = doubleWord(record, kDevice);
    result.inode = doubleWord(record, kInode);
    result.mode = word(record, kMode);
    result.links = word(record, kLinks);
    result.user = word(record, kUser);
    result.group = word(record, kGroup);
    result.specialDevice = doubleWord(record, kSpecialDevice);
    result.size = static_cast<int64_t>(doubleWord(record, kSize));
    result.blockSize = word(record, kBlockSize);
    result.blocks = doubleWord(record, kBlocks);
    result.accessed = word(record, kAccessed);
    result.modified = word(record, kModified);
    result.changed = word(record, kChanged);
    result.modifiedNanoseconds = word(record, kModified + 4);
    result.changedNanoseconds = word(record, kChanged + 4);
    return result;
}
