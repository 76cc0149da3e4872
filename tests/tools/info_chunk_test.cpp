#include <gtest/gtest.h>

#include <unistd.h>

#include <libdjvu/ddjvuapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/info_chunk.h"

namespace {

std::string bigEndian(size_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

std::string chunk(const std::string& id, const std::string& data)
{
    return id + bigEndian(data.size()) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

// A one-page DjVu file holding only `chunks`.
std::string pageFile(const std::string& chunks)
{
    return "AT&T" + chunk("FORM", "DJVU" + chunks);
}

std::string infoBytes(std::vector<int> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

bool read(const std::string& file, InfoChunk& info)
{
    return readInfoChunk(reinterpret_cast<const unsigned char*>(file.data()), file.size(), info);
}

TEST(InfoChunk, ReadsTheFieldsOfTheHeader)
{
    // 2550 x 3300, version 24 (major 0), 300 dpi (little-endian), gamma 2.2, rotation flag 6.
    InfoChunk info;
    ASSERT_TRUE(read(pageFile(chunk("INFO", infoBytes({0x09, 0xF6, 0x0C, 0xE4, 24, 0, 0x2C, 0x01, 22, 6}))), info));
    EXPECT_EQ(info.chunkSize, 10u);
    EXPECT_EQ(info.width, 2550);
    EXPECT_EQ(info.height, 3300);
    EXPECT_EQ(info.version, 24);
    EXPECT_EQ(info.dpi, 300);
    EXPECT_DOUBLE_EQ(info.gamma, 2.2);
    EXPECT_EQ(info.rotation, 1);
    EXPECT_EQ(info.renderedWidth(), 3300);
    EXPECT_EQ(info.renderedHeight(), 2550);
}

TEST(InfoChunk, LeavesWhatItDoesNotKnowToTheLibrary)
{
    std::string info10 = chunk("INFO", infoBytes({1, 45, 0, 203, 24, 0, 44, 1, 22, 1}));
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not IFF", "hello, world, this is text"},
        {"an IW44 picture", "AT&T" + chunk("FORM", "PM44" + chunk("PM44", "xxxx"))},
        {"a multi-page document", "AT&T" + chunk("FORM", "DJVM" + chunk("DIRM", "abc"))},
        {"no INFO", pageFile(chunk("Sjbz", "data"))},
        {"INFO of four bytes", pageFile(chunk("INFO", infoBytes({1, 2, 3, 4})))},
        {"INFO past the end", pageFile(info10).substr(0, 26)},
        {"form too short for its type", std::string("AT&TFORM\0\0\0\2DJ", 14)},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        InfoChunk info;
        EXPECT_FALSE(read(file, info));
    }
    InfoChunk info;
    EXPECT_TRUE(read(pageFile(chunk("CIDa", "x") + info10), info)) << "INFO after another chunk";
    EXPECT_TRUE(read(pageFile(info10 + chunk("Sjbz", "data")).substr(0, 40), info)) << "a page cut after its INFO";
}

// The INFO variants below, each read by our code and by DjVuLibre, must give
// the same page facts: sizes, rotation, resolution and version.
TEST(InfoChunk, AgreesWithTheLibrary)
{
    setenv("DJVU_CONFIG_DIR", TOOL_CATALOG_DIR, 1);
    setenv("LC_ALL", "C", 1);
    ddjvu_context_t* context = ddjvu_context_create("info_chunk_test");
    ASSERT_NE(context, nullptr);
    // Polled rather than waited for: under the emulator on a busy machine a
    // wake-up of the library's message wait has been seen to go missing,
    // and the wait then never returns.
    auto pump = [context] {
        if (!ddjvu_message_peek(context))
            usleep(1000);
        while (ddjvu_message_peek(context))
            ddjvu_message_pop(context);
    };

    std::vector<std::string> variants;
    for (int flags = 0; flags < 8; ++flags)
        variants.push_back(infoBytes({1, 45, 0, 203, 24, 0, 44, 1, 22, flags}));
    const std::vector<int> odd[] = {
        {1, 2, 3, 4, 24, 0, 10, 0, 22, 1},      // 10 dpi: out of range
        {1, 2, 3, 4, 24, 0, 0x70, 0x17, 22, 1}, // 6000 dpi: the largest kept
        {1, 2, 3, 4, 24, 0, 0x71, 0x17, 22, 1}, // 6001 dpi
        {1, 2, 3, 4, 24, 0, 25, 0, 22, 1},      // 25 dpi: the smallest kept
        {1, 2, 3, 4, 24, 0xFF, 44, 1, 2, 1},    // no major version; gamma too small
        {1, 2, 3, 4, 24, 3, 44, 1, 60, 1},      // major version 3; gamma too large
        {1, 2, 3, 4, 24, 0, 44, 1},             // no gamma, no flags
        {1, 2, 3, 4, 24},                       // version only
        {1, 2, 3, 4, 24, 0, 44, 1, 22, 0x16},   // flags beyond the rotation bits
        {1, 2, 3, 4, 24, 0, 44, 1, 22, 0xFE},
        {1, 2, 3, 4, 24, 0, 44, 1, 22, 1, 7, 7}, // a longer chunk
        {0, 0, 3, 4, 24, 0, 44, 1, 22, 5},
    };
    for (const std::vector<int>& bytes : odd)
        variants.push_back(infoBytes(bytes));

    for (const std::string& variant : variants) {
        std::string file = pageFile(chunk("INFO", variant));
        std::string shown;
        for (unsigned char byte : variant)
            shown += std::to_string(byte) + " ";
        SCOPED_TRACE(shown);

        ddjvu_document_t* document = ddjvu_document_create(context, nullptr, 0);
        ddjvu_stream_write(document, 0, file.data(), file.size());
        ddjvu_stream_close(document, 0, 0);
        while (!ddjvu_document_decoding_done(document))
            pump();
        ddjvu_pageinfo_t expected;
        ddjvu_status_t status;
        while ((status = ddjvu_document_get_pageinfo(document, 0, &expected)) < DDJVU_JOB_OK)
            pump();
        ddjvu_document_release(document);
        ASSERT_EQ(status, DDJVU_JOB_OK);

        InfoChunk info;
        ASSERT_TRUE(read(file, info));
        EXPECT_EQ(info.renderedWidth(), expected.width);
        EXPECT_EQ(info.renderedHeight(), expected.height);
        EXPECT_EQ(info.rotation, expected.rotation);
        EXPECT_EQ(info.dpi, expected.dpi);
        EXPECT_EQ(info.version, expected.version);
    }
    ddjvu_context_release(context);
}

} // namespace
