#pragma once

// The framebuffer as the kernel reports it, and bringing it to the mode the
// reader draws in. Linux's framebuffer answers four ioctls: its variable
// record (visible and virtual size, the visible part's offset, the depth),
// its fixed record (the bytes from one row to the next, which may exceed
// the visible width), a pan (move the visible part) and a mode change. The
// menu may leave the display panned or in another mode; the reader brings
// the visible part back to offset 0 and, when the mode is another, sets its
// own. The steps touch no device themselves: they go through a
// FramebufferControl, so that the host's tests drive them with a simulated
// framebuffer. C linkage: the device's SDL video driver is C.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// struct fb_var_screeninfo of <linux/fb.h>, the same in Linux 2.4 and later:
// forty 32-bit fields, of which the first seven and `activate` are used.
typedef struct FramebufferVariableInfo {
    uint32_t xres, yres;               // the visible part
    uint32_t xresVirtual, yresVirtual; // the whole of the framebuffer's memory
    uint32_t xoffset, yoffset;         // where the visible part starts in it
    uint32_t bitsPerPixel;
    uint32_t grayscale;
    uint32_t bitfields[12]; // red, green, blue, transparency: offset, length, msb_right
    uint32_t nonstd;
    uint32_t activate;
    uint32_t sizeTimingAndReserved[18];
} FramebufferVariableInfo;

// struct fb_fix_screeninfo as 32-bit ARM lays it out (unsigned long is 32 bits).
typedef struct FramebufferFixedInfo {
    char id[16];
    uint32_t smemStart;
    uint32_t smemLength;
    uint32_t type, typeAux, visual;
    uint16_t xpanStep, ypanStep, ywrapStep;
    uint16_t padding;
    uint32_t lineLength; // bytes from one row to the next
    uint32_t mmioStart, mmioLength, accel;
    uint16_t reserved[3];
} FramebufferFixedInfo;

// The four requests (<linux/fb.h>).
enum {
    kFramebufferGetVariable = 0x4600, // FBIOGET_VSCREENINFO
    kFramebufferPutVariable = 0x4601, // FBIOPUT_VSCREENINFO
    kFramebufferGetFixed = 0x4602,    // FBIOGET_FSCREENINFO
    kFramebufferPan = 0x4606,         // FBIOPAN_DISPLAY
};

// Sends `request` with `record` to the framebuffer open on `fd`, as ioctl
// does: 0, or -1 with errno set.
typedef int (*FramebufferControl)(int fd, unsigned long request, void* record);

// Where the reader draws once the framebuffer is set up: the visible part
// starts at the mapping's first byte.
typedef struct FramebufferLayout {
    int lineLength;     // bytes from one row to the next
    size_t mappedBytes; // what to map: every visible row
} FramebufferLayout;

// Brings the framebuffer open on `fd` to `width` x `height` at 16 bits per
// pixel with its visible part at offset 0: pans back when it is panned,
// sets the mode when it is another or the pan is refused, then reads both
// records again and checks them. 0 with `layout` filled; -1 with why in
// `error` (SDL's error text) when none of that works.
int setUpFramebuffer(int fd, int width, int height, FramebufferControl control,
                     FramebufferLayout* layout, char* error, size_t errorSize);

#ifdef __cplusplus
}
#endif
