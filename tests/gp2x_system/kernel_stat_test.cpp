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

TEST(KernelStat, FieldsAreReadAtTheOldAbisOffsets)
{
    Record record;
    record.put(0, 0x0803, 8);           // st_dev
    record.put(12, 1234, 4);            // __st_ino
    record.put(16, 0100644, 4);         // st_mode
    record.put(20, 2, 4);               // st_nlink
    record.put(24, 500, 4);             // st_uid
    record.put(28, 100, 4);             // st_gid
    record.put(32, 0, 8);               // st_rdev
    record.put(44, 123456789, 8);       // st_size
    record.put(52, 4096, 4);            // st_blksize
    record.put(56, 241, 8);             // st_blocks
    record.put(64, 1700000001, 4);      // st_atime
    record.put(72, 1700000002, 4);      // st_mtime
    record.put(80, 1700000003, 4);      // st_ctime
    record.put(88, 0x100001234ull, 8);  // st_ino
    KernelStat status = KernelStat::fromRecord(record.bytes);
    EXPECT_EQ(status.device, 0x0803u);
    EXPECT_EQ(status.mode, 0100644u);
    EXPECT_EQ(status.links, 2u);
    EXPECT_EQ(status.user, 500u);
    EXPECT_EQ(status.group, 100u);
    EXPECT_EQ(status.size, 123456789);
    EXPECT_EQ(status.blockSize, 4096u);
    EXPECT_EQ(status.blocks, 241u);
    EXPECT_EQ(status.accessed, 1700000001u);
    EXPECT_EQ(status.modified, 1700000002u);
    EXPECT_EQ(status.changed, 1700000003u);
    EXPECT_EQ(status.inode, 0x100001234ull);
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
