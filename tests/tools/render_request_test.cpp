// The renderer's request: the command line the viewer builds and the tool's
// parser read back the same request.
#include <gtest/gtest.h>

#include "protocol/render_request.h"

namespace {

// Puts kRendererProgram in front as argv[0]. The pointers in argv borrow the characters of words,
// which therefore have to stay alive until parse returns; a temporary passed by the caller does,
// up to the end of its statement.
RenderRequest parsed(const std::vector<std::string>& words, std::string& complaint)
{
    std::vector<const char*> argv = {kRendererProgram};
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    RenderRequest request;
    complaint = RenderRequest::parse(static_cast<int>(argv.size()), argv.data(), request);
    return request;
}

} // namespace

TEST(RenderRequest, ArgumentsReadBackAsTheSameRequest)
{
    // The second path looks like an option and the last request has no window; both must survive
    // the way out and back.
    const RenderRequest cases[] = {
        RenderRequest::forView("book.djvu", 1, 1, 2550, 3300, 320, 240, 0, 0),
        RenderRequest::forView("-page=3", 48, 12, 2550, 3300, 320, 240, 5, 35),
        RenderRequest::forView("it's a book.djvu", 7, 4, 500, 400, 320, 240, 90, 99999),
        RenderRequest::forView("/x/y.djvu", 65535, kMaxRendererSubsample, 65535, 65535, 320, 240, 65535, 0),
        RenderRequest{2, 3, false, 0, 0, 0, 0, "whole.djvu"},
    };
    for (const RenderRequest& request : cases) {
        SCOPED_TRACE(request.commandLine());
        std::string complaint;
        RenderRequest back = parsed(request.arguments(), complaint);
        EXPECT_EQ(complaint, "");
        EXPECT_TRUE(back == request);
    }
}

TEST(RenderRequest, CommandLineIsTheOneTheViewerRuns)
{
    // The reduced page is 999 / 2 = 499 by 990 / 2 = 495. The view's y of 10 counts from the top
    // but the segment's from the bottom, hence 495 - 240 - 10 = 245.
    RenderRequest request = RenderRequest::forView("it's.djvu", 2, 2, 999, 990, 320, 240, 50, 10);
    EXPECT_EQ(request.commandLine(),
              ".tools/ddjvu -format=gp2x -page=2 -segment=320x240+50+245 -subsample=2 'it'\\''s.djvu'");
    EXPECT_EQ(request.pitch(), 960u);
    EXPECT_EQ(request.byteCount(), 960u * 240);
}

TEST(RenderRequest, WindowsTheToolRefusesStayRefused)
{
    std::string complaint;
    parsed({"-format=gp2x", "-subsample=" + std::to_string(kMaxRendererSubsample + 1), "a.djvu"}, complaint);
    EXPECT_NE(complaint, "");
    // A page too small for any window gives an empty one, which the tool refuses.
    parsed(RenderRequest::forView("a.djvu", 1, 12, 5, 5, 320, 240, 0, 0).arguments(), complaint);
    EXPECT_NE(complaint, "");
    // If the viewer's limit passed the tool's, the viewer could ask for a reduction that the tool
    // refuses.
    EXPECT_LE(kMaxViewerSubsample, kMaxRendererSubsample);
}

TEST(RenderRequest, WindowSizesNeverWrapOnAThirtyTwoBitTarget)
{
    struct Case {
        int width, height;
        uint64_t pitch, bytes;
    };
    // 3 x 65535 = 196605 still fits 32 bits, but 3 x 0x55555556 = 2^32 + 2 would wrap to 2, so the
    // widening to 64 bits has to come before the first multiplication.
    const Case cases[] = {
        {320, 240, 960, 230400},
        {65535, 21846, 196605, 4295032830ull}, // 2^32 + 65534: wraps a 32-bit size_t
        {65535, 65535, 196605, 12884508675ull},
        {0x55555556, 1, 4294967298ull, 4294967298ull}, // the pitch alone wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        RenderRequest request;
        request.hasWindow = true;
        request.width = c.width;
        request.height = c.height;
        EXPECT_EQ(request.pitch(), c.pitch);
        EXPECT_EQ(request.byteCount(), c.bytes);
        EXPECT_EQ(recordPitch(c.width), c.pitch);
    }
}
