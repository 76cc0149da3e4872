/*
 * Turns both the renderer's raw records and ddjvu's PPM output into 5-6-5 pictures, so that a test
 * can count the pixels on which they disagree. Both sides start from the same WindowRequest, which
 * keeps page, window and subsample identical.
 */
#include "tests/tools/window_records.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tests/support/test_support.h"

// A record holds `width` two-byte pixels, then `width` padding bytes: at width 4, bytes 0 to 7 are
// pixels and 8 to 11 padding. When the size is wrong, both outputs are left untouched.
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
            // An odd width makes the record length odd, so a pixel may sit at an odd address;
            // memcpy reads it without needing alignment.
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

// Maps 0..255 onto 0..levels - 1; adding 127, about half the divisor, makes the division round to
// nearest. With 32 levels, 4 gives 251 / 255 = 0 and 5 gives 282 / 255 = 1.
int nearestLevel(int value, int levels)
{
    return (value * (levels - 1) + 127) / 255;
}

} // namespace

ScreenPicture referenceWindow(const WindowRequest& request, const std::string& document)
{
    std::vector<std::string> argv = rendererArguments(request, document);
    // The renderer's first argument gives way to ddjvu's format option before the program is put
    // in front; the other arguments are passed on as they are.
    argv[0] = "-format=ppm";
    argv.insert(argv.begin(), REFERENCE_DDJVU);
    ProcessResult result = runChild(argv, "/");
    if (result.exitStatus != 0 || result.output.compare(0, 2, "P6") != 0)
        throw std::runtime_error("DjVuLibre's ddjvu failed: " + result.errors);
    std::string error;
    std::optional<Picture> picture = Picture::fromPnm(result.output, error);
    if (!picture)
        throw std::runtime_error("bad PPM from ddjvu: " + error);
    // The size comes from the picture ddjvu wrote, not from the request, so a disagreement over
    // size reaches countMismatches.
    ScreenPicture window(picture->width, picture->height);
    for (size_t i = 0; i < picture->pixels.size(); ++i) {
        const Rgb& rgb = picture->pixels[i];
        window.pixels[i] = static_cast<uint16_t>(nearestLevel(rgb.red, 32) << 11 | nearestLevel(rgb.green, 64) << 5 |
                                                 nearestLevel(rgb.blue, 32));
    }
    return window;
}

long countMismatches(const ScreenPicture& ours, const ScreenPicture& reference, int tolerance)
{
    // One more than the larger pixel count cannot be mistaken for a real count, and is non-zero
    // even when both pictures are empty.
    if (ours.width != reference.width || ours.height != reference.height)
        return static_cast<long>(std::max(ours.pixels.size(), reference.pixels.size())) + 1;
    long mismatches = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i)
        mismatches += stepsApart(ours.pixels[i], reference.pixels[i]) > tolerance;
    return mismatches;
}
