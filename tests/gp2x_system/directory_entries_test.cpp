/*
 * Lays out directory records byte by byte with appendEntry and checks that DirectoryEntry::next
 * reads them back in turn. The offset starts at 0 and carries over from call to call, which is how
 * next finds the following record. Damaged or cut-off records must give false.
 */
#include "platform/gp2x_system/directory_entries.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Appends a struct linux_dirent64 padded to 8 bytes, as the kernel does.
void appendEntry(std::vector<unsigned char>& buffer, uint64_t inode, unsigned char type, const std::string& name)
{
    // 19 bytes of header, the name and its null, rounded up to a multiple of 8: "." needs 21 and
    // takes 24, the 23-letter name needs 43 and takes 48.
    size_t length = (19 + name.size() + 1 + 7) & ~size_t(7);
    size_t at = buffer.size();
    buffer.resize(at + length, 0);
    for (int i = 0; i < 8; ++i)
        buffer[at + i] = static_cast<unsigned char>(inode >> (8 * i));
    buffer[at + 16] = static_cast<unsigned char>(length);
    buffer[at + 17] = static_cast<unsigned char>(length >> 8);
    buffer[at + 18] = type;
    memcpy(&buffer[at + 19], name.c_str(), name.size() + 1);
}

TEST(DirectoryEntries, EntriesAreReadInTurn)
{
    std::vector<unsigned char> buffer;
    appendEntry(buffer, 7, 4, ".");
    appendEntry(buffer, 0x100000009ull, 8, "a rather long name.djvu");
    size_t offset = 0;
    DirectoryEntry entry;
    ASSERT_TRUE(DirectoryEntry::next(buffer.data(), buffer.size(), &offset, &entry));
    EXPECT_EQ(entry.inode, 7u);
    EXPECT_EQ(entry.type, 4);
    EXPECT_EQ(std::string(entry.name, entry.nameLength), ".");
    ASSERT_TRUE(DirectoryEntry::next(buffer.data(), buffer.size(), &offset, &entry));
    EXPECT_EQ(entry.inode, 0x100000009ull);
    EXPECT_EQ(std::string(entry.name, entry.nameLength), "a rather long name.djvu");
    EXPECT_FALSE(DirectoryEntry::next(buffer.data(), buffer.size(), &offset, &entry));
}

TEST(DirectoryEntries, ARecordThatDoesNotFitEndsTheBuffer)
{
    std::vector<unsigned char> buffer;
    appendEntry(buffer, 1, 8, "file");
    DirectoryEntry entry;
    size_t offset = 0;
    // The record gives its length as 24 but only 23 bytes are offered.
    EXPECT_FALSE(DirectoryEntry::next(buffer.data(), buffer.size() - 1, &offset, &entry));
    EXPECT_EQ(offset, 0u);

    buffer[16] = 3; // shorter than its own header
    EXPECT_FALSE(DirectoryEntry::next(buffer.data(), buffer.size(), &offset, &entry));
}

TEST(DirectoryEntries, ANameWithoutItsNullIsRefused)
{
    std::vector<unsigned char> buffer;
    appendEntry(buffer, 1, 8, "abcd");
    // The four letters and their null end exactly at byte 24, so this overwrites the null and
    // leaves no zero padding that could pass for it.
    memset(&buffer[19], 'x', buffer.size() - 19);
    DirectoryEntry entry;
    size_t offset = 0;
    EXPECT_FALSE(DirectoryEntry::next(buffer.data(), buffer.size(), &offset, &entry));
}

} // namespace
