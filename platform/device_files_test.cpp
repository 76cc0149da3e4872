#include "platform/device_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The test build: every device is a file in DJVU320_DEVICE_DIR named after
// it ("mem", "fb0"), and the framebuffer's mode is the text "WIDTH HEIGHT
// BITS PITCH" in "fb0.mode" beside it. Without DJVU320_DEVICE_DIR there are
// no devices at all: the paths lead nowhere, never to /dev.

namespace {
constexpr char kDeviceFolder[] = "/dev/";
constexpr char kModeFile[] = "fb0.mode";
char g_paths[2][4096];

const char* folder()
{
    const char* dir = getenv("DJVU320_DEVICE_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/nonexistent-device-folder";
}
} // namespace

extern "C" const char* deviceFilePath(const char* devicePath)
{
    const char* name = devicePath;
    if (strncmp(name, kDeviceFolder, sizeof kDeviceFolder - 1) == 0)
        name += sizeof kDeviceFolder - 1;
    // One buffer per device, so that both paths can be held at once.
    char* path = g_paths[strcmp(name, "mem") == 0 ? 0 : 1];
    snprintf(path, sizeof g_paths[0], "%s/%s", folder(), name);
    return path;
}

extern "C" int framebufferMode(int, FramebufferMode* mode)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder(), kModeFile);
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return -1;
    int read = fscanf(file, "%d %d %d %d", &mode->width, &mode->height, &mode->bitsPerPixel,
                      &mode->pitch);
    fclose(file);
    if (read != 4) {
        // A file that is no mode is a device that does not answer.
        errno = ENOTTY;
        return -1;
    }
    return 0;
}
