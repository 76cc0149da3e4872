/*
 * Turns a window of a page into the renderer's command line and reads such a command line back.
 * The asking side runs from forView, which works out the window, through arguments to the quoted
 * commandLine. The answering side is parse, which finds each word's row in optionRows and lets
 * that row's function check the value and store it. What arguments writes, parse has to accept, so
 * a change to an option's spelling or range belongs in both.
 */
#include "protocol/render_request.h"

#include <cstring>

#include "protocol/segment_window.h"
#include "protocol/shell_word.h"
#include "protocol/single_line.h"

// With `from` 10 and `width` 100, bytes 20 to 219 of the record are copied and 100 zero bytes
// follow, so `out` must hold 300 bytes and must not overlap `record`.
void cutRecord(const unsigned char* record, int from, int width, unsigned char* out)
{
    memcpy(out, record + 2 * static_cast<size_t>(from), 2 * static_cast<size_t>(width));
    memset(out + 2 * static_cast<size_t>(width), 0, static_cast<size_t>(width));
}

RenderRequest RenderRequest::forView(const char* path, int32_t page, int32_t subsample, int32_t pageWidth,
                                     int32_t pageHeight, int32_t maxWidth, int32_t maxHeight, int32_t xOffset,
                                     int32_t yOffset)
{
    // Only the vertical offset is converted; xOffset goes into the request as it stands, so its
    // range is up to the caller.
    SegmentWindow window = segmentWindow(pageWidth, pageHeight, subsample, maxWidth, maxHeight, yOffset);
    return RenderRequest{page, subsample, true, window.width, window.rows, xOffset, window.bottomOffset, path};
}

std::vector<std::string> RenderRequest::arguments() const
{
    std::vector<std::string> words = {"-format=gp2x", "-page=" + std::to_string(page)};
    if (hasWindow)
        words.push_back("-segment=" + std::to_string(width) + "x" + std::to_string(height) + "+" +
                        std::to_string(x) + "+" + std::to_string(y));
    words.push_back("-subsample=" + std::to_string(subsample));
    words.push_back(path);
    return words;
}

std::string RenderRequest::commandLine() const
{
    std::vector<std::string> words = arguments();
    std::string line = kRendererProgram;
    // Stops before the last word, the path, which is added quoted below; the options hold nothing
    // the shell would treat specially.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        line += " " + words[i];
    return line + " " + quoteForShell(path.c_str());
}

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
        // Checked after every digit: with a limit of 65535 the number never passes 655359, so the
        // multiplication cannot overflow even a 32-bit long.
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
    // The text must end right after the digits, so "12x" is refused; on failure `value` keeps what
    // it held.
    if (!readNumber(text, high, number) || *text != '\0' || number < low)
        return false;
    value = number;
    return true;
}

bool applyFormat(const char* value, RenderRequest&)
{
    return strcmp(value, "gp2x") == 0;
}

bool applyPage(const char* value, RenderRequest& request)
{
    return readWholeNumber(value, 1, kMaxWindowCoordinate, request.page);
}

bool applySubsample(const char* value, RenderRequest& request)
{
    return readWholeNumber(value, 1, kMaxRendererSubsample, request.subsample);
}

// WxH+X+Y, every number plain decimal; an empty window is no window.
bool applySegment(const char* value, RenderRequest& request)
{
    int width = 0, height = 0, x = 0, y = 0;
    const char* text = value;
    // A separator is looked at only after its number was read, and stepping past it readies the
    // next one: "320x240+0+16" gives 320, 240, 0 and 16. The last number must meet the end of the
    // text instead.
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
    request.hasWindow = true;
    request.width = width;
    request.height = height;
    request.x = x;
    request.y = y;
    return true;
}

// One option of the command line: `apply` gets the text after the prefix and returns false to have
// `complaint` reported together with the whole argument.
struct OptionRow {
    const char* prefix; // the option up to and including '='
    bool (*apply)(const char* value, RenderRequest& request);
    const char* complaint;
};

const OptionRow optionRows[] = {
    {"-format=", applyFormat, "unknown format (only gp2x is written)"},
    {"-page=", applyPage, "bad page number"},
    {"-segment=", applySegment, "bad segment (expected WxH+X+Y with W and H at least 1)"},
    {"-subsample=", applySubsample, "bad subsample (expected 1 to 15)"},
};

} // namespace

std::string RenderRequest::parse(int argc, const char* const* argv, RenderRequest& request)
{
    if (argc < 2)
        return "no document given";
    // From the defaults, and into `request` only when all of it reads.
    RenderRequest parsed;
    // Options are applied in the order given, so of a repeated one the last wins.
    for (int i = 1; i < argc - 1; ++i) {
        const char* argument = argv[i];
        const OptionRow* match = nullptr;
        for (const OptionRow& row : optionRows) {
            if (strncmp(argument, row.prefix, strlen(row.prefix)) == 0)
                match = &row;
        }
        if (match == nullptr)
            return singleLine(std::string("unknown option ") + argument);
        if (!match->apply(argument + strlen(match->prefix), parsed))
            return singleLine(std::string(match->complaint) + ": " + argument);
    }
    parsed.path = argv[argc - 1];
    request = parsed;
    return "";
}

bool RenderRequest::operator==(const RenderRequest& other) const
{
    return page == other.page && subsample == other.subsample && hasWindow == other.hasWindow &&
           width == other.width && height == other.height && x == other.x && y == other.y &&
           path == other.path;
}
