/*
 * Converts the remembered window place to and from text, fits it to the present screen, and builds
 * the window's title in two encodings. parseWindowPlace() accepts what windowPlaceText() writes as
 * long as each number has at most six characters, and it checks only the form and the simple
 * ranges. Whether the place suits the screen is left to placeOnScreen().
 */
#include "display/window_place.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/screen_geometry.h"
#include "display/window_scale.h"

namespace {
// One line's whole number; false for anything else.
bool parseNumber(const std::string& line, int32_t& value)
{
    // Six characters at most keep the value between -99999 and 999999, well inside int32_t. The
    // character check also bars the spaces and plus sign that strtol would accept.
    if (line.empty() || line.size() > 6 || line.find_first_not_of("-0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const long number = strtol(line.c_str(), &end, 10);
    // A misplaced minus, as in "1-2" or a lone "-", stops strtol early and is caught by the end
    // pointer.
    if (errno != 0 || *end != '\0')
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

constexpr const char* kTitleDash = " \xE2\x80\x94 "; // " — "
} // namespace

std::optional<WindowPlace> parseWindowPlace(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return std::nullopt; // the last line unfinished: a write cut short
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    int32_t numbers[4];
    if (lines.size() != 4)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (!parseNumber(lines[static_cast<size_t>(i)], numbers[i]))
            return std::nullopt;
    if (numbers[0] < 1 || numbers[3] < 0 || numbers[3] > 1)
        return std::nullopt;
    return WindowPlace{numbers[0], numbers[1], numbers[2], numbers[3] == 1};
}

std::string windowPlaceText(const WindowPlace& place)
{
    return std::to_string(place.scale) + "\n" + std::to_string(place.x) + "\n" + std::to_string(place.y) +
           "\n" + (place.fullScreen ? "1" : "0") + "\n";
}

WindowPlace placeOnScreen(WindowPlace place, int32_t screenWidth, int32_t screenHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0)
        return place;
    // The multiple is settled first because the limits for x and y depend on it. On 1920 x 1080 a
    // multiple of 9 becomes 4, so the picture is 1280 x 960 and x may reach 640, y 120. The inner
    // max keeps each upper limit from falling below 0, which std::clamp requires.
    place.scale = std::clamp<int32_t>(place.scale, 1, largestScale(screenWidth, screenHeight));
    place.x = std::clamp<int32_t>(place.x, 0, std::max<int32_t>(0, screenWidth - kScreenWidth * place.scale));
    place.y = std::clamp<int32_t>(place.y, 0, std::max<int32_t>(0, screenHeight - kScreenHeight * place.scale));
    return place;
}

std::string windowTitle(const char* documentPath)
{
    const char* slash = strrchr(documentPath, '/');
    return std::string(slash != nullptr ? slash + 1 : documentPath) + kTitleDash + "djvu320";
}

std::string latin1Title(const std::string& utf8)
{
    std::string text = utf8;
    // Searching from the end finds the dash windowTitle() added, not one in the document's name;
    // that one becomes a '?' below.
    const size_t dash = text.rfind(kTitleDash);
    if (dash != std::string::npos)
        text.replace(dash, strlen(kTitleDash), " - ");
    std::string latin1;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            latin1 += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length of the sequence by its lead byte, then its code point.
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The mask keeps the lead byte's payload bits: 0xC3 gives 3, and a following 0xA9 makes it
        // 0xE9. A stray continuation byte has length 1 and counts as broken.
        uint32_t code = length == 1 ? 0xFFFD : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if ((next & 0xC0) != 0x80) {
                code = 0xFFFD;
                // Only the bytes accepted so far are skipped, so the byte that broke the sequence
                // is read again as a lead byte.
                length = k;
                break;
            }
            code = code << 6 | (next & 0x3F);
        }
        latin1 += code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?';
        i += length;
    }
    return latin1;
}
