#include "platform/device_files.h"

#include <cstdint>
#include <sys/ioctl.h>

namespace {
// Linux's FBIOGET_VSCREENINFO fills struct fb_var_screeninfo: 40 32-bit
// fields, the same on every Linux, of which these are read.
constexpr unsigned long kGetVariableScreenInfo = 0x4600;
constexpr int kFieldCount = 40;
constexpr int kVisibleWidth = 0, kVisibleHeight = 1, kVirtualWidth = 2, kBitsPerPixel = 6;
} // namespace

extern "C" const char* deviceFilePath(const char* devicePath)
{
    return devicePath;
}

extern "C" int framebufferMode(int fd, FramebufferMode* mode)
{
    uint32_t fields[kFieldCount] = {};
    if (ioctl(fd, kGetVariableScreenInfo, fields) == -1)
        return -1;
    mode->width = static_cast<int>(fields[kVisibleWidth]);
    mode->height = static_cast<int>(fields[kVisibleHeight]);
    mode->bitsPerPixel = static_cast<int>(fields[kBitsPerPixel]);
    mode->pitch = static_cast<int>(fields[kVirtualWidth] * fields[kBitsPerPixel] / 8);
    return 0;
}
