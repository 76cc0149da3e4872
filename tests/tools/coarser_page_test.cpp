// A page from its first background chunks (tools/coarser_page.h), on page
// components made here chunk by chunk.
#include "tools/coarser_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string bigEndian(size_t value)
{
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// A chunk: its id, its size, its data and the pad byte an odd size takes.
std::string chunk(const std::string& id, const std::string& data)
{
    return id + bigEndian(data.size()) + data + (data.size() % 2 != 0 ? std::string(1, '\0') : "");
}

std::string form(const std::string& type, const std::vector<std::string>& chunks)
{
    std::string inner = type;
    for (const std::string& c : chunks)
        inner += c;
    return "AT&TFORM" + bigEndian(inner.size()) + inner;
}

bool firstChunks(const std::string& component, int keep, std::string& file, int& chunks)
{
    return pageWithFirstBackgroundChunks(reinterpret_cast<const unsigned char*>(component.data()), component.size(),
                                         keep, file, chunks);
}

} // namespace

TEST(CoarserPage, KeepsEveryChunkButTheBackgroundChunksAfterTheFirst)
{
    const std::string info = chunk("INFO", std::string(10, '\1'));
    const std::string first = chunk("BG44", "first"), second = chunk("BG44", "second!"), third = chunk("BG44", "3");
    const std::string mask = chunk("Sjbz", "mask"), colours = chunk("FG44", "fg"), text = chunk("TXTz", "odd");
    const std::string page = form("DJVU", {info, mask, first, colours, second, text, third});
    struct Case {
        int keep;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {1, {info, mask, first, colours, text}},
        {2, {info, mask, first, colours, second, text}},
    };
    for (const Case& c : cases) {
        std::string file;
        int chunks = 0;
        ASSERT_TRUE(firstChunks(page, c.keep, file, chunks)) << c.keep;
        EXPECT_EQ(chunks, 3);
        EXPECT_EQ(file, form("DJVU", c.kept)) << c.keep;
        // The component inside a bundle has no "AT&T" of its own.
        ASSERT_TRUE(firstChunks(page.substr(4), c.keep, file, chunks));
        EXPECT_EQ(file, form("DJVU", c.kept));
    }
}

TEST(CoarserPage, NothingToDropOrNoPageOfItsOwnIsRefused)
{
    const std::string info = chunk("INFO", std::string(10, '\1'));
    const std::string background = chunk("BG44", "first");
    const std::vector<std::string> refused = {
        form("DJVU", {info, background}),                                  // one chunk: nothing to drop
        form("DJVU", {info, chunk("Sjbz", "mask")}),                       // no background at all
        form("DJVU", {info, chunk("INCL", "dict.iff"), background, background}), // needs another component
        form("DJVM", {chunk("DIRM", "dir"), background, background}),      // a document, not a page
        "AT&TFORM",                                                        // cut short
    };
    for (const std::string& component : refused) {
        std::string file;
        int chunks = -1;
        EXPECT_FALSE(firstChunks(component, 1, file, chunks)) << component;
    }
}
