#include <gtest/gtest.h>

#include <vector>

#include "tools/render_options.h"

namespace {

struct Parsed {
    std::string complaint;
    RenderOptions options;
};

Parsed parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "ddjvu");
    Parsed parsed;
    parsed.complaint = parseRenderOptions(static_cast<int>(arguments.size()), arguments.data(), parsed.options);
    return parsed;
}

TEST(RenderOptions, ReadsTheViewersCommandLine)
{
    Parsed parsed = parse({"-format=gp2x", "-page=12", "-segment=320x240+100+255", "-subsample=2", "book.djvu"});
    ASSERT_EQ(parsed.complaint, "");
    EXPECT_EQ(parsed.options.page, 12);
    EXPECT_EQ(parsed.options.subsample, 2);
    EXPECT_TRUE(parsed.options.hasSegment);
    EXPECT_EQ(parsed.options.segmentWidth, 320);
    EXPECT_EQ(parsed.options.segmentHeight, 240);
    EXPECT_EQ(parsed.options.segmentX, 100);
    EXPECT_EQ(parsed.options.segmentY, 255);
    EXPECT_STREQ(parsed.options.path, "book.djvu");
}

TEST(RenderOptions, DefaultsAndLimits)
{
    Parsed bare = parse({"book.djvu"});
    ASSERT_EQ(bare.complaint, "");
    EXPECT_EQ(bare.options.page, 1);
    EXPECT_EQ(bare.options.subsample, 1);
    EXPECT_FALSE(bare.options.hasSegment);

    Parsed largest = parse({"-page=65535", "-segment=65535x65535+65535+65535", "-subsample=15", "b"});
    ASSERT_EQ(largest.complaint, "");
    EXPECT_EQ(largest.options.segmentX, 65535);
    EXPECT_EQ(largest.options.subsample, 15);

    // A later option overrides an earlier one, as in DjVuLibre's tools.
    EXPECT_EQ(parse({"-page=2", "-page=3", "b"}).options.page, 3);
}

// The last argument is the document, whatever it looks like; everything
// before it must be an option.
TEST(RenderOptions, PathIsAlwaysTheLastArgument)
{
    for (const char* path : {"-page=2", "-", "--", "-format=ppm", "-segment=1x1+0+0", "a b", ""}) {
        SCOPED_TRACE(path);
        Parsed parsed = parse({"-page=1", path});
        EXPECT_EQ(parsed.complaint, "");
        EXPECT_STREQ(parsed.options.path, path);
        EXPECT_EQ(parsed.options.page, 1);
    }
    EXPECT_NE(parse({"book.djvu", "-page=2"}).complaint, ""); // "book.djvu" is no option
}

TEST(RenderOptions, RejectsWhatItCannotDo)
{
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
    }
}

} // namespace
