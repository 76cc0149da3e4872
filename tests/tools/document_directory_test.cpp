/*
 * Checks readDocumentDirectory on small DjVu files built in memory, with no tool or disk involved.
 * The helpers nest chunks inside one another, and read() hands the finished bytes to the reader.
 * The tests cover a bundle with offsets, an indirect index without them, and inputs that must be
 * refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/document_directory.h"

namespace {

// Writes the lowest `count` bytes of the value, highest first: 5 in two bytes is 00 05. Anything
// that does not fit is dropped.
std::string bigEndian(size_t value, int count)
{
    std::string bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(value >> (8 * (count - 1 - i)));
    return bytes;
}

// The length counts the data alone, not the zero byte that pads odd data to an even size. "abc"
// records 3 but takes 12 bytes with its id and length.
std::string chunk(const std::string& id, const std::string& data)
{
    return id + bigEndian(data.size(), 4) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

bool read(const std::string& file, DocumentDirectory& directory)
{
    return readDocumentDirectory(reinterpret_cast<const unsigned char*>(file.data()), file.size(), directory);
}

// A bundled head: flags with the bundled bit, the count, the offsets, and a
// stand-in for the compressed rest.
std::string bundledFile(int count, size_t firstOffset, size_t padTo)
{
    std::string head = std::string(1, '\x81') + bigEndian(count, 2);
    for (int i = 0; i < count; ++i)
        head += bigEndian(firstOffset + 100 * i, 4);
    std::string file = "AT&T" + chunk("FORM", "DJVM" + chunk("DIRM", head + "bzz"));
    // Zeros are added so that the offsets can fall inside the file; max() keeps a small padTo from
    // cutting the chunks short.
    file.resize(std::max(file.size(), padTo), '\0');
    return file;
}

TEST(DocumentDirectory, ReadsTheOffsetsOfABundle)
{
    DocumentDirectory directory;
    ASSERT_TRUE(read(bundledFile(3, 60, 400), directory));
    EXPECT_TRUE(directory.bundled);
    EXPECT_EQ(directory.fileCount, 3);
    // Three bytes of flags and count, three offsets of four bytes each, and the three bytes of
    // "bzz": 18.
    EXPECT_EQ(directory.chunkSize, 3u + 12 + 3);
    EXPECT_EQ(directory.offsets, (std::vector<size_t>{60, 160, 260}));
}

TEST(DocumentDirectory, AnIndirectIndexHasNoOffsets)
{
    // The flags lack the 0x80 bit, so the bytes after the count are not offsets.
    std::string head = std::string(1, '\x01') + bigEndian(2, 2) + "names";
    DocumentDirectory directory;
    ASSERT_TRUE(read("AT&T" + chunk("FORM", "DJVM" + chunk("DIRM", head)), directory));
    EXPECT_FALSE(directory.bundled);
    EXPECT_EQ(directory.fileCount, 2);
    EXPECT_TRUE(directory.offsets.empty());
}

TEST(DocumentDirectory, RefusesWhatDoesNotFit)
{
    // A count of 5 needs 20 bytes of offsets, but only 4 follow. In the last case below, the third
    // offset is 260 in a file of 200 bytes.
    std::string tooFew = std::string(1, '\x81') + bigEndian(5, 2) + bigEndian(60, 4);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"a single page", "AT&T" + chunk("FORM", "DJVU" + chunk("INFO", "0123456789"))},
        {"no DIRM first", "AT&T" + chunk("FORM", "DJVM" + chunk("NAVM", "abc"))},
        {"DIRM too short", "AT&T" + chunk("FORM", "DJVM" + chunk("DIRM", "\x81"))},
        {"fewer offsets than files", "AT&T" + chunk("FORM", "DJVM" + chunk("DIRM", tooFew))},
        {"offset past the end", bundledFile(3, 60, 200)},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        DocumentDirectory directory;
        EXPECT_FALSE(read(file, directory));
    }
}

} // namespace
