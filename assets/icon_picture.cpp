/*
 * Scans the SVG text with regular expressions, not an XML parser, and paints rectangles in
 * document order, so later ones cover earlier ones. The view box's width gives one scale for both
 * axes. Each tag is then skipped, changes the current group fill, paints, or ends the run with a
 * message; on false, the raster may be partly painted.
 */
#include "icon_picture.h"

#include <cmath>
#include <cstdlib>
#include <regex>

#include "display/window_icon.h"

namespace {

// The value of `name="..."` in an element's text, or empty.
std::string attribute(const std::string& element, const std::string& name)
{
    std::smatch found;
    // The leading \s stops "x" from matching inside rx="4"; callers prepend a space so a first
    // attribute matches too.
    if (std::regex_search(element, found, std::regex("\\s" + name + "=\"([^\"]*)\"")))
        return found[1];
    return "";
}

// "#rrggbb", or false.
bool parseColour(const std::string& text, Colour& colour)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + 1, &end, 16);
    // Parsing stops at the first non-hex character, so "#12g456" is refused here.
    if (*end != '\0')
        return false;
    // Each cast keeps the low eight bits: #ffb81c gives ff, b8, 1c.
    colour = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return true;
}

} // namespace

bool drawIcon(const std::string& svg, Raster& icon, std::string& error)
{
    icon = Raster(kWindowIconSize, kWindowIconSize, {kIconKeyRed, kIconKeyGreen, kIconKeyBlue});
    std::smatch box;
    if (!std::regex_search(svg, box, std::regex("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"")) ||
        std::atof(box[1].str().c_str()) <= 0) {
        error = "no view box from 0 0";
        return false;
    }
    const double scale = kWindowIconSize / std::atof(box[1].str().c_str());
    std::string groupFill;
    int rectangles = 0;
    const std::regex element("<(/?)([a-zA-Z?!][^\\s>/]*)([^>]*)>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
        const std::string closing = (*it)[1], name = (*it)[2], text = (*it)[3];
        if (name == "?xml" || name == "!--" || name == "svg")
            continue;
        if (name == "g") {
            // A closing tag clears the fill, so a rect after it needs its own.
            groupFill = closing.empty() ? attribute(" " + text, "fill") : "";
            continue;
        }
        if (name != "rect") {
            error = "cannot draw <" + name + ">";
            return false;
        }
        std::string fill = attribute(" " + text, "fill");
        Colour colour;
        if (!parseColour(fill.empty() ? groupFill : fill, colour)) {
            error = "a rect without a #rrggbb fill";
            return false;
        }
        // A missing attribute counts as 0. Each value is rounded separately: 3 at scale 0.5
        // becomes 2.
        auto at = [&](const char* name) { return std::lround(std::atof(attribute(" " + text, name).c_str()) * scale); };
        icon.fillRect(static_cast<int>(at("x")), static_cast<int>(at("y")), static_cast<int>(at("width")),
                      static_cast<int>(at("height")), colour);
        ++rectangles;
    }
    if (rectangles == 0) {
        error = "no rect";
        return false;
    }
    return true;
}
