/*
 * Converts a render request between its fields and the renderer's command line. forView() fills
 * the fields from a page view, arguments() spells them as words, and commandLine() joins those
 * words for a shell. parse() goes the other way, from words to fields, and operator== compares two
 * requests field by field.
 */
#include "document/render_request.h"

#include "document/segment_window.h"
#include "document/shell_word.h"
#include "tools/render_options.h"

RenderRequest RenderRequest::forView(const char* path, int32_t page, int32_t subsample, int32_t pageWidth,
                                     int32_t pageHeight, int32_t maxWidth, int32_t maxHeight, int32_t xOffset,
                                     int32_t yOffset)
{
    // Only yOffset goes in: the vertical position is recomputed as `bottomOffset`, while xOffset
    // is passed on unchanged and has no effect on the width.
    SegmentWindow window = segmentWindow(pageWidth, pageHeight, subsample, maxWidth, maxHeight, yOffset);
    RenderRequest request;
    request.page = page;
    request.subsample = subsample;
    request.hasWindow = true;
    request.width = window.width;
    request.height = window.rows;
    request.x = xOffset;
    request.y = window.bottomOffset;
    request.path = path;
    return request;
}

std::vector<std::string> RenderRequest::arguments() const
{
    std::vector<std::string> words = {"-format=gp2x", "-page=" + std::to_string(page)};
    if (hasWindow)
        words.push_back("-segment=" + std::to_string(width) + "x" + std::to_string(height) + "+" +
                        std::to_string(x) + "+" + std::to_string(y));
    words.push_back("-subsample=" + std::to_string(subsample));
    // The path must stay the last word, because commandLine() leaves out the last one and adds it
    // quoted.
    words.push_back(path);
    return words;
}

std::string RenderRequest::commandLine() const
{
    std::vector<std::string> words = arguments();
    std::string line = kRendererProgram;
    // The words before the path are fixed text and numbers, so they need no quoting.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        line += " " + words[i];
    return line + " " + quoteForShell(path.c_str());
}

std::string RenderRequest::parse(int argc, const char* const* argv, RenderRequest& request)
{
    RenderOptions options;
    std::string complaint = parseRenderOptions(argc, argv, options);
    // An empty string means success; on a complaint `request` is left untouched.
    if (!complaint.empty())
        return complaint;
    request.page = options.page;
    request.subsample = options.subsample;
    request.hasWindow = options.hasSegment;
    request.width = options.segmentWidth;
    request.height = options.segmentHeight;
    request.x = options.segmentX;
    request.y = options.segmentY;
    request.path = options.path;
    return "";
}

bool RenderRequest::operator==(const RenderRequest& other) const
{
    return page == other.page && subsample == other.subsample && hasWindow == other.hasWindow &&
           width == other.width && height == other.height && x == other.x && y == other.y &&
           path == other.path;
}
