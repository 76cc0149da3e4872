/*
 * Passes device paths and framebuffer requests straight through, with ioctl's result unchanged.
 */
#include "platform/device_files.h"

#include <sys/ioctl.h>

extern "C" const char* deviceFilePath(const char* devicePath)
{
    return devicePath;
}

extern "C" int framebufferControl(int fd, unsigned long request, void* record)
{
    return ioctl(fd, request, record);
}
