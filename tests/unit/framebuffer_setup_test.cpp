/*
 * Runs setUpFramebuffer against a simulated driver, from many starting states, and checks what it
 * asks for and what it leaves behind. Each case's framebuffer is reached through simulatedControl,
 * which finds it by g_framebuffer, so that pointer must be set before the call. The simulation
 * logs the requests it gets and changes its own state as pans and mode sets succeed; the test then
 * compares the log, the result, and either the layout or the error text. Checks at compile time
 * come first: they tie the program's own records and request numbers to linux/fb.h, so a mismatch
 * stops the build.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <linux/fb.h>
#include <string>
#include <vector>

#include "platform/framebuffer_setup.h"

// The variable record is the kernel's own, word for word, on every Linux;
// the requests are the kernel's numbers. (The fixed record holds unsigned
// longs, 64 bits here: its ARM layout is checked where it is compiled.)
static_assert(sizeof(FramebufferVariableInfo) == sizeof(fb_var_screeninfo), "fb_var_screeninfo");
// Equal sizes would not reveal two fields that changed places, so the offsets of single fields are
// compared as well.
static_assert(offsetof(FramebufferVariableInfo, xoffset) == offsetof(fb_var_screeninfo, xoffset), "xoffset");
static_assert(offsetof(FramebufferVariableInfo, yoffset) == offsetof(fb_var_screeninfo, yoffset), "yoffset");
static_assert(offsetof(FramebufferVariableInfo, bitsPerPixel) == offsetof(fb_var_screeninfo, bits_per_pixel),
              "bits_per_pixel");
static_assert(offsetof(FramebufferVariableInfo, activate) == offsetof(fb_var_screeninfo, activate), "activate");
static_assert(kFramebufferGetVariable == FBIOGET_VSCREENINFO && kFramebufferPutVariable == FBIOPUT_VSCREENINFO &&
                  kFramebufferGetFixed == FBIOGET_FSCREENINFO && kFramebufferPan == FBIOPAN_DISPLAY,
              "the framebuffer's requests");

namespace {

// A framebuffer as its kernel driver answers the four requests: it pans
// within its virtual size and sets modes unless told to refuse, and it keeps
// the line length of its memory's rows unless a mode set changes it.
struct SimulatedFramebuffer {
    unsigned xres = 0, yres = 0, xresVirtual = 0, yresVirtual = 0, xoffset = 0, yoffset = 0, bits = 0;
    // Set apart from the width, so that a case can start with padded rows, rows too short, or 0
    // for a driver that tells none.
    unsigned lineLength = 0;
    bool refusesPan = false;
    bool refusesMode = false;
    bool ignoresMode = false; // says yes to a mode set but keeps its mode
    bool silent = false;      // answers nothing
    std::vector<unsigned long> requests;

    // Answers as ioctl does: 0 on success, -1 with errno set on failure. The type behind `record`
    // depends on the request.
    int control(unsigned long request, void* record)
    {
        // Logged before any refusal, so a request that fails still counts in a case's expected
        // list.
        requests.push_back(request);
        FramebufferVariableInfo* info = static_cast<FramebufferVariableInfo*>(record);
        if (silent) {
            errno = ENOTTY;
            return -1;
        }
        switch (request) {
        case kFramebufferGetVariable:
            *info = FramebufferVariableInfo{};
            // The record was zeroed just before, so fields the simulation does not keep read as 0.
            info->xres = xres;
            info->yres = yres;
            info->xresVirtual = xresVirtual;
            info->yresVirtual = yresVirtual;
            info->xoffset = xoffset;
            info->yoffset = yoffset;
            info->bitsPerPixel = bits;
            return 0;
        case kFramebufferGetFixed:
            *static_cast<FramebufferFixedInfo*>(record) = FramebufferFixedInfo{};
            static_cast<FramebufferFixedInfo*>(record)->lineLength = lineLength;
            return 0;
        case kFramebufferPan:
            // The bounds come from the current mode, not from the record: with 240 rows shown of
            // 480, a yoffset of 240 passes (240 + 240 = 480) and 241 is refused.
            if (refusesPan || info->xoffset + xres > xresVirtual || info->yoffset + yres > yresVirtual)
                break;
            xoffset = info->xoffset;
            yoffset = info->yoffset;
            return 0;
        case kFramebufferPutVariable:
            if (refusesMode)
                break;
            // An ignored mode set still returns 0, so only reading the mode again can show that
            // nothing changed.
            if (!ignoresMode) {
                xres = info->xres;
                yres = info->yres;
                xresVirtual = info->xresVirtual;
                yresVirtual = info->yresVirtual;
                xoffset = info->xoffset;
                yoffset = info->yoffset;
                bits = info->bitsPerPixel;
                // Must follow the assignments above, as it uses the new width and depth: 320 * 16
                // / 8 = 640 bytes.
                lineLength = xresVirtual * bits / 8;
            }
            return 0;
        }
        // Refused pans and mode sets break out to here, as do unknown requests. EINVAL is what
        // puts "Invalid argument" at the end of the expected messages.
        errno = EINVAL;
        return -1;
    }
};

// The control function's parameters have no room for a context pointer, so the framebuffer under
// test is passed this way.
SimulatedFramebuffer* g_framebuffer = nullptr;

int simulatedControl(int, unsigned long request, void* record)
{
    return g_framebuffer->control(request, record);
}

constexpr unsigned long kGet = kFramebufferGetVariable, kFixed = kFramebufferGetFixed,
                        kPan = kFramebufferPan, kPut = kFramebufferPutVariable;

} // namespace

TEST(FramebufferSetup, BringsTheFramebufferToTheModeAtOffsetZeroOrSaysWhyNot)
{
    struct Case {
        const char* what;
        SimulatedFramebuffer framebuffer;
        std::vector<unsigned long> requests;
        int lineLength;    // 0: the set-up fails
        const char* error; // its message when it fails
    };
    // Leaves the refusing, ignoring and silent flags false: a driver that cooperates.
    auto board = [](unsigned xres, unsigned yres, unsigned xresVirtual, unsigned yresVirtual,
                    unsigned xoffset, unsigned yoffset, unsigned bits, unsigned lineLength) {
        SimulatedFramebuffer f;
        f.xres = xres;
        f.yres = yres;
        f.xresVirtual = xresVirtual;
        f.yresVirtual = yresVirtual;
        f.xoffset = xoffset;
        f.yoffset = yoffset;
        f.bits = bits;
        f.lineLength = lineLength;
        return f;
    };
    // Works on a copy, so the flags affect only the framebuffer returned.
    auto refusing = [](SimulatedFramebuffer f, bool pan, bool mode) {
        f.refusesPan = pan;
        f.refusesMode = mode;
        return f;
    };
    // Its size differs from 320 x 240, so the set-up has cause to ask for the mode set that is
    // then ignored.
    SimulatedFramebuffer ignoring = board(640, 480, 640, 480, 0, 0, 16, 1280);
    ignoring.ignoresMode = true;
    SimulatedFramebuffer silent = board(320, 240, 320, 240, 0, 0, 16, 640);
    silent.silent = true;

    // Successful lists end in kGet, kFixed: the mode is read again after any change, then the line
    // length. Where the driver tells no length, the expected one is worked out: 400 * 16 / 8 =
    // 800.
    const Case cases[] = {
        {"the reader's mode at offset 0", board(320, 240, 320, 240, 0, 0, 16, 640),
         {kGet, kGet, kFixed}, 640, nullptr},
        {"panned to the second screen", board(320, 240, 320, 480, 0, 240, 16, 640),
         {kGet, kPan, kGet, kFixed}, 640, nullptr},
        {"panned sideways", board(320, 240, 640, 240, 320, 0, 16, 1280),
         {kGet, kPan, kGet, kFixed}, 1280, nullptr},
        {"panned, the pan refused: the mode set anew",
         refusing(board(320, 240, 320, 480, 0, 240, 16, 640), true, false),
         {kGet, kPan, kPut, kGet, kFixed}, 640, nullptr},
        {"panned, neither pan nor mode set",
         refusing(board(320, 240, 320, 480, 0, 240, 16, 640), true, true), {kGet, kPan, kPut}, 0,
         "The framebuffer shows its memory from 0, 240 and cannot be brought back to 0, 0: "
         "Invalid argument"},
        {"a longer line than the screen's width", board(320, 240, 512, 240, 0, 0, 16, 1024),
         {kGet, kGet, kFixed}, 1024, nullptr},
        {"no line length told: the virtual width's", board(320, 240, 400, 240, 0, 0, 16, 0),
         {kGet, kGet, kFixed}, 800, nullptr},
        {"a larger mode: set", board(640, 480, 640, 480, 0, 0, 16, 1280), {kGet, kPut, kGet, kFixed},
         640, nullptr},
        {"another depth: set", board(320, 240, 320, 240, 0, 0, 32, 1280), {kGet, kPut, kGet, kFixed},
         640, nullptr},
        {"another mode that cannot be set",
         refusing(board(640, 480, 640, 480, 0, 0, 16, 1280), false, true), {kGet, kPut}, 0,
         "The framebuffer shows 640 x 480 at 16 bits per pixel, not 320 x 240 at 16, and cannot be "
         "set to it: Invalid argument"},
        {"a mode set that changes nothing", ignoring, {kGet, kPut, kGet, kFixed}, 0,
         "The framebuffer shows 640 x 480 at 16 bits per pixel from 0, 0, not 320 x 240 at 16 from "
         "0, 0"},
        {"rows shorter than the screen's", board(320, 240, 320, 240, 0, 0, 16, 320),
         {kGet, kGet, kFixed}, 0, "The framebuffer's rows of 320 bytes are shorter than 640"},
        {"a framebuffer that answers nothing", silent, {kGet}, 0,
         "The framebuffer does not tell its mode: Inappropriate ioctl for device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are const, while the simulation changes its mode and its log, so each run
        // needs its own copy.
        SimulatedFramebuffer framebuffer = c.framebuffer;
        g_framebuffer = &framebuffer;
        // Starts at -1, which no case expects, so a line length never filled in fails the
        // comparison.
        FramebufferLayout layout{-1, 0};
        char error[256] = "";
        // The descriptor 3 is arbitrary, since simulatedControl ignores it.
        const int result = setUpFramebuffer(3, 320, 240, simulatedControl, &layout, error, sizeof error);
        EXPECT_EQ(framebuffer.requests, c.requests);
        if (c.lineLength == 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(std::string(error), c.error);
            continue;
        }
        ASSERT_EQ(result, 0) << error;
        EXPECT_EQ(layout.lineLength, c.lineLength);
        // Only the 240 visible rows count, even where the virtual height is 480: 640 * 240 =
        // 153600 bytes.
        EXPECT_EQ(layout.mappedBytes, static_cast<size_t>(c.lineLength) * 240);
        // Read from the simulated device itself, so a success reported without the pan or mode set
        // taking effect would fail here.
        EXPECT_EQ(framebuffer.xoffset, 0u);
        EXPECT_EQ(framebuffer.yoffset, 0u);
        EXPECT_EQ(framebuffer.bits, 16u);
    }
    // The pointer last held the address of a loop variable that no longer exists.
    g_framebuffer = nullptr;
}
