/*
 * Runs argument lists through RenderRequest::parse and checks the complaint together with the
 * request it fills. The parse helper puts a program name in front and returns both, so a test
 * hands over just the words that follow it. An empty complaint means acceptance; a refusal must
 * give a complaint on one line and an untouched request. The limits accepted in one test sit next
 * to the values refused in another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/render_request.h"

namespace {

struct Parsed {
    std::string complaint;
    RenderRequest request;
};

Parsed parse(std::vector<const char*> arguments)
{
    // This takes the place of argv[0], so an empty list reaches the parser as a count of 1 with no
    // document.
    arguments.insert(arguments.begin(), "ddjvu");
    Parsed parsed;
    parsed.complaint = RenderRequest::parse(static_cast<int>(arguments.size()), arguments.data(), parsed.request);
    return parsed;
}

TEST(RenderRequestOptions, ReadsTheViewersCommandLine)
{
    // The segment reads as width x height + x + y, so the 255 here lands in y.
    Parsed parsed = parse({"-format=gp2x", "-page=12", "-segment=320x240+100+255", "-subsample=2", "book.djvu"});
    ASSERT_EQ(parsed.complaint, "");
    EXPECT_EQ(parsed.request.page, 12);
    EXPECT_EQ(parsed.request.subsample, 2);
    EXPECT_TRUE(parsed.request.hasWindow);
    EXPECT_EQ(parsed.request.width, 320);
    EXPECT_EQ(parsed.request.height, 240);
    EXPECT_EQ(parsed.request.x, 100);
    EXPECT_EQ(parsed.request.y, 255);
    EXPECT_EQ(parsed.request.path, "book.djvu");
}

TEST(RenderRequestOptions, DefaultsAndLimits)
{
    Parsed bare = parse({"book.djvu"});
    ASSERT_EQ(bare.complaint, "");
    EXPECT_EQ(bare.request.page, 1);
    EXPECT_EQ(bare.request.subsample, 1);
    EXPECT_FALSE(bare.request.hasWindow);

    // The largest values accepted: 65535 for the page and each segment number, 15 for the
    // subsample. The cases further down refuse 65536 and 16.
    Parsed largest = parse({"-page=65535", "-segment=65535x65535+65535+65535", "-subsample=15", "b"});
    ASSERT_EQ(largest.complaint, "");
    EXPECT_EQ(largest.request.x, 65535);
    EXPECT_EQ(largest.request.subsample, 15);

    // A later option overrides an earlier one, as in DjVuLibre's tools.
    EXPECT_EQ(parse({"-page=2", "-page=3", "b"}).request.page, 3);
}

// The last argument is the document, whatever it looks like; everything
// before it must be an option.
TEST(RenderRequestOptions, PathIsAlwaysTheLastArgument)
{
    // Even an empty string is a path here, and "-page=2" in last place must leave the page at the
    // 1 set before it.
    for (const char* path : {"-page=2", "-", "--", "-format=ppm", "-segment=1x1+0+0", "a b", ""}) {
        SCOPED_TRACE(path);
        Parsed parsed = parse({"-page=1", path});
        EXPECT_EQ(parsed.complaint, "");
        EXPECT_EQ(parsed.request.path, path);
        EXPECT_EQ(parsed.request.page, 1);
    }
    EXPECT_NE(parse({"book.djvu", "-page=2"}).complaint, ""); // "book.djvu" is no option
}

TEST(RenderRequestOptions, RejectsWhatItCannotDo)
{
    // Numbers are plain digits: a sign, a blank, a fraction or trailing text is refused, and so is
    // zero for the page, subsample, width or height.
    const std::vector<const char*> cases[] = {
        {},
        {"-format=ppm", "b"},
        {"-format=", "b"},
        {"-format", "b"},
        {"-colors=3", "b"},
        {"--page=2", "b"},
        {"-page=0", "b"},
        {"-page=-1", "b"},
        {"-page=+1", "b"},
        {"-page=1x", "b"},
        {"-page=", "b"},
        {"-page=65536", "b"},
        {"-page=99999999999999999999", "b"},
        {"-subsample=0", "b"},
        {"-subsample=16", "b"},
        {"-subsample=1.5", "b"},
        {"-segment=", "b"},
        {"-segment=320x240", "b"},
        {"-segment=320x240+1", "b"},
        {"-segment=0x240+0+0", "b"},
        {"-segment=320x0+0+0", "b"},
        {"-segment=320x240-1+0", "b"},
        {"-segment=320x240+0-1", "b"},
        {"-segment=320X240+0+0", "b"},
        {"-segment=320x240+0+0+0", "b"},
        {"-segment= 320x240+0+0", "b"},
        {"-segment=65536x1+0+0", "b"},
        {"-segment=1x1+0+65536", "b"},
        // Found by fuzzing: an argument with a newline must not split the complaint.
        {"\x01\n", "", "b"},
        {"-page=2\n3", "b"},
    };
    for (const std::vector<const char*>& arguments : cases) {
        std::string shown;
        for (const char* argument : arguments)
            shown += std::string(" ") + argument;
        SCOPED_TRACE(shown);
        Parsed parsed = parse(arguments);
        EXPECT_NE(parsed.complaint, "");
        EXPECT_EQ(parsed.complaint.find('\n'), std::string::npos);
        // A refused command line leaves the request as it was.
        EXPECT_TRUE(parsed.request == RenderRequest{});
    }
}

} // namespace
