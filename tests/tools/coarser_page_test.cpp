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

bool firstChunks(const std::string& component, int keep, std::string& file, int& chunks, int slices = 0,
                 int* firstSlices = nullptr)
{
    CoarserCut cut;
    cut.keep = keep;
    cut.slices = slices;
    bool made = pageWithFirstBackgroundChunks(reinterpret_cast<const unsigned char*>(component.data()),
                                              component.size(), cut, file);
    chunks = cut.chunks;
    if (firstSlices != nullptr)
        *firstSlices = cut.firstSlices;
    return made;
}

// The start of an IW44 chunk's data: its serial number, its slice count,
// then what the first chunk's header holds (version, size) and the slices.
std::string iw44(int serial, int slices, const std::string& rest)
{
    return std::string(1, static_cast<char>(serial)) + static_cast<char>(slices) + rest;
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

// Where the first chunk alone does not fit, the page keeps that chunk with
// fewer slices announced, every other byte as it was; a page of one
// background chunk is cut so too.
TEST(CoarserPage, TheFirstChunkCutToFewerSlicesKeepsEveryOtherByte)
{
    const std::string info = chunk("INFO", std::string(10, '\1'));
    const std::string mask = chunk("Sjbz", "mask");
    const std::string header = std::string("\x01\x02\x1a\x7c\x23\xbc", 6) + "coded slices";
    const std::string first = chunk("BG44", iw44(0, 72, header)), second = chunk("BG44", iw44(1, 5, "more"));
    struct Case {
        const char* name;
        std::string page;
        int slices;
        std::string expected; // empty: refused
    };
    const Case cases[] = {
        {"50 of 72, the later chunk dropped", form("DJVU", {info, first, mask, second}), 50,
         form("DJVU", {info, chunk("BG44", iw44(0, 50, header)), mask})},
        {"one chunk, cut to 10", form("DJVU", {info, first}), 10, form("DJVU", {info, chunk("BG44", iw44(0, 10, header))})},
        {"71 of 72", form("DJVU", {info, first}), 71, form("DJVU", {info, chunk("BG44", iw44(0, 71, header))})},
        {"as many as it has", form("DJVU", {info, first, second}), 72, ""},
        {"more than it has", form("DJVU", {info, first, second}), 80, ""},
        {"a first chunk that is not the first of its image", form("DJVU", {info, second, first}), 2, ""},
        {"a first chunk of no slice count", form("DJVU", {info, chunk("BG44", std::string(1, '\0'))}), 1, ""},
        {"another component's data", form("DJVU", {info, chunk("INCL", "dict.iff"), first}), 50, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        int chunks = 0, firstSlices = 0;
        bool made = firstChunks(c.page, 1, file, chunks, c.slices, &firstSlices);
        EXPECT_EQ(made, !c.expected.empty());
        if (made) {
            EXPECT_EQ(file, c.expected);
            EXPECT_EQ(firstSlices, 72);
            // Inside a bundle, the same.
            ASSERT_TRUE(firstChunks(c.page.substr(4), 1, file, chunks, c.slices));
            EXPECT_EQ(file, c.expected);
            // Never with a later chunk kept beside it.
            EXPECT_FALSE(firstChunks(c.page, 2, file, chunks, c.slices));
        }
    }
}
