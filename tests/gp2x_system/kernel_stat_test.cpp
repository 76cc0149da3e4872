#include "platform/gp2x_system/kernel_stat.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A struct stat64 as Linux 2.4 on ARM writes it for the old ABI: long longs
// aligned to 4, so st_size lies at 44 (an EABI compiler would put it at 48).
struct Record {
    unsigned char bytes[KernelStat::kRecordSize] = {};

    void put(size_t offset, uint64_t value, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
};

// Each field where the kernel writes it, and how the record read shows it.
struct Field {
    const char* name;
    size_t offset;
    size_t width;
    uint64_t value;
    uint64_t (*read)(const KernelStat&); // nullptr: written, never read
};

const Field kFields[] = {
    {"st_dev", 0, 8, 0x0803, [](const KernelStat& s) -> uint64_t { return s.device; }},
    {"__st_ino", 12, 4, 1234, nullptr}, // the inode's low word: st_ino has all of it
    {"st_mode", 16, 4, 0100644, [](const KernelStat& s) -> uint64_t { return s.mode; }},
    {"st_nlink", 20, 4, 2, [](const KernelStat& s) -> uint64_t { return s.links; }},
    {"st_uid", 24, 4, 500, [](const KernelStat& s) -> uint64_t { return s.user; }},
    {"st_gid", 28, 4, 100, [](const KernelStat& s) -> uint64_t { return s.group; }},
    {"st_rdev", 32, 8, 0, [](const KernelStat& s) -> uint64_t { return s.specialDevice; }},
    {"st_size", 44, 8, 123456789, [](const KernelStat& s) -> uint64_t { return s.size; }},
    {"st_blksize", 52, 4, 4096, [](const KernelStat& s) -> uint64_t { return s.blockSize; }},
    {"st_blocks", 56, 8, 241, [](const KernelStat& s) -> uint64_t { return s.blocks; }},
    {"st_atime", 64, 4, 1700000001, [](const KernelStat& s) -> uint64_t { return s.accessed; }},
    {"st_mtime", 72, 4, 1700000002, [](const KernelStat& s) -> uint64_t { return s.modified; }},
    {"st_ctime", 80, 4, 1700000003, [](const KernelStat& s) -> uint64_t { return s.changed; }},
    {"st_mtime_nsec", 76, 4, 987654321, [](const KernelStat& s) -> uint64_t { return s.modifiedNanoseconds; }},
    {"st_ctime_nsec", 84, 4, 123456789, [](const KernelStat& s) -> uint64_t { return s.changedNanoseconds; }},
    {"st_ino", 88, 8, 0x100001234ull, [](const KernelStat& s) -> uint64_t { return s.inode; }},
};

TEST(KernelStat, FieldsAreReadAtTheOldAbisOffsets)
{
    Record record;
    for (const Field& field : kFields)
        record.put(field.offset, field.value, field.width);
    KernelStat status = KernelStat::fromRecord(record.bytes);
    for (const Field& field : kFields) {
        SCOPED_TRACE(field.name);
        if (field.read != nullptr) {
            EXPECT_EQ(field.read(status), field.value);
        }
    }
}

TEST(KernelStat, ASizeBeyondFourGigabytesKeepsItsHighWord)
{
    Record record;
    record.put(44, 0x123456789ull, 8);
    EXPECT_EQ(KernelStat::fromRecord(record.bytes).size, 0x123456789ll);
}

TEST(KernelStat, NothingIsReadFromWhereAnEabiRecordWouldHoldTheSize)
{
    Record record;
    record.put(48, 777, 4);
    EXPECT_EQ(KernelStat::fromRecord(record.bytes).size, int64_t(777) << 32);
}

} // namespace
