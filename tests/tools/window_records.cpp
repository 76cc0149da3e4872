#include "tests/tools/window_records.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/test_support.h"

bool readRecords(const std::string& records, int width, int height, ScreenPicture& window,
                 bool& paddingIsZero)
{
    size_t pitch = 3 * static_cast<size_t>(width);
    if (records.size() != pitch * height)
        return false;
    window = ScreenPicture(width, height);
    paddingIsZero = true;
    for (int y = 0; y < height; ++y) {
        const unsigned char* record = reinterpret_cast<const unsigned char*>(records.data()) + y * pitch;
        for (int x = 0; x < width; ++x) {
            uint16_t pixel;
            // Host byte order, the order the viewer's surface reads.
            memcpy(&pixel, record + 2 * x, 2);
            window.set(x, y, pixel);
        }
        for (size_t i = 2 * static_cast<size_t>(width); i < pitch; ++i)
            paddingIsZero = paddingIsZero && record[i] == 0;
    }
    return true;
}

namespace {

int nearestLevel(int value, int levels)
{
    return (value * (levels - 1) + 127) / 255;
}

// Reads the next header number of a PPM, past white space.
int headerNumber(const std::string& bytes, size_t& at)
{
    while (at < bytes.size() && isspace(static_cast<unsigned char>(bytes[at])))
        ++at;
    size_t start = at;
    while (at < bytes.size() && isdigit(static_cast<unsigned char>(bytes[at])))
        ++at;
    if (start == at)
        throw std::runtime_error("bad PPM header");
    return atoi(bytes.substr(start, at - start).c_str());
}

} // namespace

ScreenPicture referenceWindow(const WindowRequest& request, const std::string& document)
{
    std::vector<std::string> argv = rendererArguments(request, document);
    argv[0] = "-format=ppm";
    argv.insert(argv.begin(), REFERENCE_DDJVU);
    ProcessResult result = runChild(argv, "/");
    if (result.exitStatus != 0 || result.output.compare(0, 2, "P6") != 0)
        throw std::runtime_error("DjVuLibre's ddjvu failed: " + result.errors);
    size_t at = 2;
    int width = headerNumber(result.output, at);
    int height = headerNumber(result.output, at);
    headerNumber(result.output, at); // maximum value, 255
    ++at;
    if (result.output.size() - at != 3 * static_cast<size_t>(width) * height)
        throw std::runtime_error("short PPM from ddjvu");
    ScreenPicture window(width, height);
    const unsigned char* rgb = reinterpret_cast<const unsigned char*>(result.output.data()) + at;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i, rgb += 3)
        window.pixels[i] = static_cast<uint16_t>(nearestLevel(rgb[0], 32) << 11 | nearestLevel(rgb[1], 64) << 5 |
                                                 nearestLevel(rgb[2], 32));
    return window;
}

long countMismatches(const ScreenPicture& ours, const ScreenPicture& reference, int tolerance)
{
    if (ours.width != reference.width || ours.height != reference.height)
        return static_cast<long>(std::max(ours.pixels.size(), reference.pixels.size())) + 1;
    long mismatches = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i)
        mismatches += stepsApart(ours.pixels[i], reference.pixels[i]) > tolerance;
    return mismatches;
}
