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

// What the display offers: the visible size, the depth and the bytes from
// one row to the next.
typedef struct FramebufferMode {
    int width;
    int height;
    int bitsPerPixel;
    int pitch;
} FramebufferMode;

// Asks the framebuffer open on `fd` for its mode; -1 with errno set when it
// cannot tell.
int framebufferMode(int fd, FramebufferMode* mode);

#ifdef __cplusplus
}
#endif
