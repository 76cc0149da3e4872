#pragma once

// The two device files the GP2X build opens: "/dev/mem" for the register
// window (the display sync, the buttons) and "/dev/fb0" for the display.
// The staged reader opens the devices themselves. The device test build
// opens plain files in the folder that DJVU320_DEVICE_DIR names instead, so
// that the whole device path runs under an emulator on a PC without ever
// reaching the PC's own hardware. CMake compiles one of the two
// implementations into each executable (target_device_files).
// C linkage: the device's SDL drivers are C.

#ifdef __cplusplus
extern "C" {
#endif

// The path to open for `devicePath` ("/dev/mem" or "/dev/fb0").
const char* deviceFilePath(const char* devicePath);

// The framebuffer's ioctls (platform/framebuffer_setup.h has the requests
// and records): ioctl itself on the device, answered from files in the test
// build. 0, or -1 with errno set.
int framebufferControl(int fd, unsigned long request, void* record);

#ifdef __cplusplus
}
#endif
