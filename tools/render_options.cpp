/*
 * Turns the renderer's command line into RenderOptions, or into a one-line complaint.
 * parseRenderOptions matches each argument but the last against the prefixes in optionRows and
 * passes the text after '=' to that row's function. The numeric options share readNumber, which
 * moves a cursor so that several numbers can be read from one value. The first bad argument ends
 * the parse, leaving the options applied before it set and the path unset.
 */
#include "tools/render_options.h"

#include <cstring>

#include "tools/message_text.h"

namespace {

// Reads a plain decimal number without sign from `text` and moves `text`
// past it. Fails on no digits or on a value above `limit`.
bool readNumber(const char*& text, int limit, int& value)
{
    if (*text < '0' || *text > '9')
        return false;
    long number = 0;
    while (*text >= '0' && *text <= '9') {
        number = number * 10 + (*text - '0');
        // Checked at every digit, so the product cannot overflow however long the text: with limit
        // 65535, "65536" reaches 6553, then 65536, and fails. Leading zeros are accepted.
        if (number > limit)
            return false;
        ++text;
    }
    value = static_cast<int>(number);
    return true;
}

bool readWholeNumber(const char* text, int low, int high, int& value)
{
    int number = 0;
    // The text must end where the number does, so "12a" is refused; the option keeps its old value
    // on failure.
    if (!readNumber(text, high, number) || *text != '\0' || number < low)
        return false;
    value = number;
    return true;
}

bool applyFormat(const char* value, RenderOptions&)
{
    // Nothing is stored, since only one format is accepted.
    return strcmp(value, "gp2x") == 0;
}

bool applyPage(const char* value, RenderOptions& options)
{
    return readWholeNumber(value, 1, kMaxWindowCoordinate, options.page);
}

bool applySubsample(const char* value, RenderOptions& options)
{
    return readWholeNumber(value, 1, kMaxRendererSubsample, options.subsample);
}

// WxH+X+Y, every number plain decimal; an empty window is no window.
bool applySegment(const char* value, RenderOptions& options)
{
    int width = 0, height = 0, x = 0, y = 0;
    const char* text = value;
    // The increment steps past the separator. At the end of the text the comparison fails and
    // returns, so nothing beyond the terminator is read.
    if (!readNumber(text, kMaxWindowCoordinate, width) || *text++ != 'x')
        return false;
    if (!readNumber(text, kMaxWindowCoordinate, height) || *text++ != '+')
        return false;
    if (!readNumber(text, kMaxWindowCoordinate, x) || *text++ != '+')
        return false;
    if (!readNumber(text, kMaxWindowCoordinate, y) || *text != '\0')
        return false;
    if (width == 0 || height == 0)
        return false;
    // Stored only once the whole value has passed: "320x240+0+16" gives width 320, height 240, x
    // 0, y 16.
    options.hasSegment = true;
    options.segmentWidth = width;
    options.segmentHeight = height;
    options.segmentX = x;
    options.segmentY = y;
    return true;
}

struct OptionRow {
    const char* prefix; // the option up to and including '='
    bool (*apply)(const char* value, RenderOptions& options);
    const char* complaint;
};

const OptionRow optionRows[] = {
    {"-format=", applyFormat, "unknown format (only gp2x is written)"},
    {"-page=", applyPage, "bad page number"},
    {"-segment=", applySegment, "bad segment (expected WxH+X+Y with W and H at least 1)"},
    {"-subsample=", applySubsample, "bad subsample (expected 1 to 15)"},
};

} // namespace

std::string parseRenderOptions(int argc, const char* const* argv, RenderOptions& options)
{
    if (argc < 2)
        return "no document given";
    // A repeated option overwrites the earlier one, as rows are applied in argument order.
    for (int i = 1; i < argc - 1; ++i) {
        const char* argument = argv[i];
        const OptionRow* match = nullptr;
        for (const OptionRow& row : optionRows) {
            if (strncmp(argument, row.prefix, strlen(row.prefix)) == 0)
                match = &row;
        }
        if (match == nullptr)
            return singleLine(std::string("unknown option ") + argument);
        if (!match->apply(argument + strlen(match->prefix), options))
            return singleLine(std::string(match->complaint) + ": " + argument);
    }
    // Points into argv without copying, so argv must outlive options.
    options.path = argv[argc - 1];
    return "";
}
