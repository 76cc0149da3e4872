/*
 * Brings a framebuffer to 16 bits per pixel at the size asked for, its visible part at offset 0,
 * then works out the row length and how much to map. Every access goes through the caller's
 * control function in a fixed order: read the mode, change it only when it differs or is panned,
 * then read both records back. The records read back decide success, so a request that was
 * accepted but not carried out as asked still fails. Each failure writes its text, returns -1 and
 * leaves the layout untouched.
 */
#include "platform/framebuffer_setup.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

// The records go to the kernel as raw memory, so a field moved or resized would shift every value
// after it.
static_assert(sizeof(FramebufferVariableInfo) == 160, "fb_var_screeninfo is 40 words");
static_assert(offsetof(FramebufferVariableInfo, activate) == 21 * 4, "activate is word 21");
// Before it come 16 bytes of id, five words and four half-words: 16 + 20 + 8 = 44.
static_assert(offsetof(FramebufferFixedInfo, lineLength) == 44, "line_length as 32-bit ARM has it");
static_assert(sizeof(FramebufferFixedInfo) == 68, "fb_fix_screeninfo as 32-bit ARM has it");

namespace {

constexpr uint32_t kBitsPerPixel = 16;
constexpr uint32_t kActivateNow = 0; // FB_ACTIVATE_NOW

bool inMode(const FramebufferVariableInfo& info, int width, int height)
{
    return info.xres == static_cast<uint32_t>(width) && info.yres == static_cast<uint32_t>(height) &&
           info.bitsPerPixel == kBitsPerPixel;
}

int failWith(char* error, size_t errorSize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

int failWith(char* error, size_t errorSize, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(error, errorSize, format, arguments);
    va_end(arguments);
    return -1;
}

} // namespace

extern "C" int setUpFramebuffer(int fd, int width, int height, FramebufferControl control,
                                FramebufferLayout* layout, char* error, size_t errorSize)
{
    FramebufferVariableInfo info;
    memset(&info, 0, sizeof info);
    if (control(fd, kFramebufferGetVariable, &info) != 0)
        return failWith(error, errorSize, "The framebuffer does not tell its mode: %s", strerror(errno));

    if (!inMode(info, width, height)) {
        // Another mode: set ours, the visible part at the start of its memory.
        FramebufferVariableInfo wanted = info;
        wanted.xres = wanted.xresVirtual = static_cast<uint32_t>(width);
        wanted.yres = wanted.yresVirtual = static_cast<uint32_t>(height);
        wanted.xoffset = wanted.yoffset = 0;
        wanted.bitsPerPixel = kBitsPerPixel;
        wanted.activate = kActivateNow;
        if (control(fd, kFramebufferPutVariable, &wanted) != 0) {
            return failWith(error, errorSize,
                            "The framebuffer shows %u x %u at %u bits per pixel, not %d x %d at 16, "
                            "and cannot be set to it: %s",
                            unsigned(info.xres), unsigned(info.yres), unsigned(info.bitsPerPixel),
                            width, height, strerror(errno));
        }
    } else if (info.xoffset != 0 || info.yoffset != 0) {
        // Panned: back to offset 0, by a pan or else by setting the mode anew.
        FramebufferVariableInfo wanted = info;
        wanted.xoffset = wanted.yoffset = 0;
        wanted.activate = kActivateNow;
        // The mode is set only if the pan is refused; errno in the message below is then the mode
        // set's.
        if (control(fd, kFramebufferPan, &wanted) != 0 &&
            control(fd, kFramebufferPutVariable, &wanted) != 0) {
            return failWith(error, errorSize,
                            "The framebuffer shows its memory from %u, %u and cannot be brought back "
                            "to 0, 0: %s",
                            unsigned(info.xoffset), unsigned(info.yoffset), strerror(errno));
        }
    }

    FramebufferFixedInfo fixed;
    memset(&info, 0, sizeof info);
    memset(&fixed, 0, sizeof fixed);
    if (control(fd, kFramebufferGetVariable, &info) != 0 || control(fd, kFramebufferGetFixed, &fixed) != 0)
        return failWith(error, errorSize, "The framebuffer does not tell its layout: %s", strerror(errno));
    // The driver may have adjusted what it was asked for, so the same conditions are tested on the
    // fresh record.
    if (!inMode(info, width, height) || info.xoffset != 0 || info.yoffset != 0) {
        return failWith(error, errorSize,
                        "The framebuffer shows %u x %u at %u bits per pixel from %u, %u, not %d x %d "
                        "at 16 from 0, 0",
                        unsigned(info.xres), unsigned(info.yres), unsigned(info.bitsPerPixel),
                        unsigned(info.xoffset), unsigned(info.yoffset), width, height);
    }
    // At a width of 320 this is 320 * 16 / 8 = 640 bytes.
    const uint32_t rowBytes = static_cast<uint32_t>(width) * kBitsPerPixel / 8;
    // Some drivers of Linux 2.4 leave the line length 0: then a row is the
    // virtual width.
    const uint32_t lineLength =
        fixed.lineLength != 0 ? fixed.lineLength : info.xresVirtual * kBitsPerPixel / 8;
    // With shorter rows, the end of one drawn row would overwrite the start of the next.
    if (lineLength < rowBytes) {
        return failWith(error, errorSize, "The framebuffer's rows of %u bytes are shorter than %u",
                        unsigned(lineLength), unsigned(rowBytes));
    }
    layout->lineLength = static_cast<int>(lineLength);
    // Counts the padding at the end of rows but no rows beyond the visible ones: 640 bytes by 240
    // rows is 153600.
    layout->mappedBytes = static_cast<size_t>(lineLength) * static_cast<size_t>(height);
    return 0;
}
