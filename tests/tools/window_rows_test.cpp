// The records of a window as the renderer and the resident decoder make
// them, in this process: every byte is written, whatever the buffer held
// before, on and off the page, at every subsample, for a page without any
// layer to render and for a page that did not decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/djvu_maker.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_documents.h"
#include "tools/kept_rows.h"
#include "tools/library_session.h"
#include "tools/record_buffer.h"
#include "tools/window_rows.h"

namespace {

class WindowRowsTest : public ::testing::Test {
protected:
    ScratchDir folder;
    std::unique_ptr<LibrarySession> session;
    WindowRows rows;

    ddjvu_page_t* decode(const std::string& document, int number, bool& decoded)
    {
        session = std::make_unique<LibrarySession>((std::string(TOOLS_DIR) + "/ddjvu").c_str());
        std::string reason;
        EXPECT_TRUE(session->open(document.c_str(), reason)) << reason;
        ddjvu_page_t* page = ddjvu_page_create_by_pageno(session->document, number - 1);
        EXPECT_NE(page, nullptr);
        decoded = page != nullptr && session->decodePage(page);
        return page;
    }

    // The window rendered into a buffer that held `poison` in every byte.
    std::string render(ddjvu_page_t* page, bool decoded, int subsample, const PixelRect& window,
                       unsigned char poison)
    {
        int width = decoded ? ddjvu_page_get_width(page) : 0;
        int height = decoded ? ddjvu_page_get_height(page) : 0;
        RecordBuffer records;
        records.resize(WindowRows::pitch(window.width) * window.height);
        memset(records.data(), poison, records.size);
        rows.render(page, decoded, width, height, subsample, window, records.data());
        return std::string(reinterpret_cast<const char*>(records.data()), records.size);
    }
};

// Every pixel white and every record's last third zero.
bool wholeWindowWhite(const std::string& records, int width)
{
    size_t pitch = WindowRows::pitch(width);
    for (size_t at = 0; at < records.size(); ++at)
        if (static_cast<unsigned char>(records[at]) != (at % pitch < 2 * static_cast<size_t>(width) ? 0xFF : 0))
            return false;
    return true;
}

// The windows a reader meets on a page reduced to `width` x `height`: wholly
// on it, over each edge, around all of it, and wholly off it.
std::vector<PixelRect> windowsAround(int width, int height)
{
    return {
        {width / 4, height / 4, 40, 30},        // inside
        {-20, height / 3, 64, 48},              // over the left edge
        {width - 30, height / 3, 64, 48},       // over the right edge
        {width / 3, height - 20, 64, 48},       // over the top edge
        {width / 3, -20, 64, 48},               // over the bottom edge
        {-7, -9, width + 20, height + 16},      // around the whole page
        {0, 0, 320, 240},                       // the viewer's window at the corner
        {width + 5, height + 5, 32, 24},        // off the page
    };
}

TEST_F(WindowRowsTest, EveryByteIsWrittenWhateverTheBufferHeld)
{
    std::string document = multiPageDocument(folder.path);
    for (size_t number = 1; number <= kMultiPageSizes.size(); ++number) {
        bool decoded = false;
        ddjvu_page_t* page = decode(document, static_cast<int>(number), decoded);
        ASSERT_TRUE(decoded) << "page " << number;
        for (int subsample : {1, 2, 3, 4, 7, 12}) {
            const PageSize& size = kMultiPageSizes[number - 1];
            for (const PixelRect& window : windowsAround(size.width / subsample, size.height / subsample)) {
                std::string overZero = render(page, true, subsample, window, 0x00);
                std::string overPoison = render(page, true, subsample, window, 0xA5);
                EXPECT_EQ(overZero, overPoison) << "page " << number << ", s" << subsample << ", " << window.width
                                                << "x" << window.height << "+" << window.x << "+" << window.y;
                int pageWidth = size.width / subsample, pageHeight = size.height / subsample;
                bool offPage = window.x >= pageWidth || window.y >= pageHeight;
                bool wholePage = window.x <= 0 && window.y <= 0 && window.x + window.width >= pageWidth &&
                                 window.y + window.height >= pageHeight;
                // Off the page all is white; a window holding the whole page shows some of it.
                if (offPage || wholePage) {
                    EXPECT_EQ(wholeWindowWhite(overZero, window.width), offPage)
                        << "page " << number << ", s" << subsample << ", " << window.x << "+" << window.y;
                }
            }
        }
        ddjvu_page_release(page);
    }
}

TEST_F(WindowRowsTest, APageWithoutLayersAndAPageThatDidNotDecodeAreWhite)
{
    std::string blank = encodeBlank(folder / "blank.djvu", 200, 150, 100);
    std::string damaged = folder / "damaged.djvu";
    writeFile(damaged, readFile(multiPageDocument(folder.path)));
    scrambleChunk(damaged, "Sjbz", 2);
    struct Case {
        std::string document;
        int page;
        bool decodes;
    };
    for (const Case& c : {Case{blank, 1, true}, Case{damaged, 2, false}}) {
        bool decoded = false;
        ddjvu_page_t* page = decode(c.document, c.page, decoded);
        EXPECT_EQ(decoded, c.decodes) << c.document;
        for (const PixelRect& window : {PixelRect{10, 10, 64, 48}, PixelRect{-5, -5, 320, 240}})
            for (unsigned char poison : {0x00, 0xA5})
                EXPECT_TRUE(wholeWindowWhite(render(page, decoded, 1, window, poison), window.width))
                    << c.document << ", " << window.x << "+" << window.y << " over " << int(poison);
        if (page != nullptr)
            ddjvu_page_release(page);
    }
}

// The decoder builds windows from rows it rendered earlier, or ahead, in
// other bands; that gives the same bytes only where the library renders a
// row the same whichever band it is part of. Pages of every kind (a
// scanner's compound page, upright and turned, a JPEG background, a colour
// picture, a text page), the window alone beside the same rows cut from a
// tall render and put together from strips cut at random rows; at every
// subsample the decoder reuses rows at for that page.
TEST_F(WindowRowsTest, RowsComeOutTheSameInWhicheverBandTheyAreRendered)
{
    const int width = 1275, height = 1650;
    Bitmap text = textPageBitmap(width, height, 5);
    std::string compound = encodeCompound(folder / "compound.djvu", text, 300);
    std::string document = bundlePages(folder / "kinds.djvu",
                                       {compound, encodeJpegCompound(folder / "jpeg.djvu", text, 300, 60),
                                        detailedColourDocument(folder.path, "colour.djvu", {{width, height}}),
                                        encodeBitonal(folder / "text.djvu", text, 300),
                                        turnedCopy(compound, folder.path, 1)});
    std::mt19937 random(23);
    std::vector<bool> textOnly;
    int compared = 0;
    for (int number = 1; number <= 5; ++number) {
        bool decoded = false;
        ddjvu_page_t* page = decode(document, number, decoded);
        ASSERT_TRUE(decoded) << "page " << number;
        char* dump = ddjvu_document_get_pagedump(session->document, number - 1);
        int pageWidth = ddjvu_page_get_width(page), pageHeight = ddjvu_page_get_height(page);
        bool text = KeptRows::textOnly(dump);
        free(dump);
        textOnly.push_back(text);
        for (int subsample = 1; subsample <= 12; ++subsample) {
            if (!KeptRows::reusable(subsample, text))
                continue;
            int reducedWidth = pageWidth / subsample, reducedHeight = pageHeight / subsample;
            size_t pitch = WindowRows::pitch(320);
            for (int trial = 0; trial < 4; ++trial) {
                // Windows anywhere, over the edges too; the tall band reaches past them.
                PixelRect window{static_cast<int>(random() % std::max(1, reducedWidth - 100)),
                                 static_cast<int>(random() % std::max(1, reducedHeight - 60)), 320, 240};
                std::string alone = render(page, true, subsample, window, 0x5A);
                PixelRect tall{window.x, std::max(0, window.y - 240), 320, 720};
                std::string band = render(page, true, subsample, tall, 0x5A);
                size_t skip = static_cast<size_t>(tall.y + tall.height - (window.y + window.height)) * pitch;
                std::string cut = band.substr(skip, alone.size());
                std::string strips;
                for (int top = window.y + window.height; top > window.y;) {
                    int rows = std::min(top - window.y, 1 + static_cast<int>(random() % 100));
                    strips += render(page, true, subsample, PixelRect{window.x, top - rows, 320, rows}, 0x5A);
                    top -= rows;
                }
                std::string where = "page " + std::to_string(number) + ", s" + std::to_string(subsample) + ", " +
                                    std::to_string(window.x) + "+" + std::to_string(window.y);
                EXPECT_TRUE(cut == alone) << where << ": cut from a tall render";
                EXPECT_TRUE(strips == alone) << where << ": made of strips";
                ++compared;
            }
        }
        ddjvu_page_release(page);
    }
    // Only the text page is text alone.
    EXPECT_EQ(textOnly, (std::vector<bool>{false, false, false, true, false}));
    EXPECT_GT(compared, 40);
}

} // namespace
