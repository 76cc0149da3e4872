#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The renderer's protocol, shared by the viewer that asks, the tool that
// answers and the benchmarks that measure both:
//
//     .tools/ddjvu -format=gp2x -page=P -segment=WxH+X+Y -subsample=S <path>
//
// answers with H records of kRecordBytesPerPixel x W bytes, the window's top
// row first: W pixels of RGB565 (the masks below) in the host's byte order,
// then W zero bytes.

constexpr const char* kRendererProgram = ".tools/ddjvu";
constexpr uint32_t kRecordRedMask = 0xF800;
constexpr uint32_t kRecordGreenMask = 0x07E0;
constexpr uint32_t kRecordBlueMask = 0x001F;
constexpr int kRecordBytesPerPixel = 3;
// The renderer accepts subsamples up to here: DjVuLibre reduces by whole
// pixels that far, beyond it would resample.
constexpr int kMaxRendererSubsample = 15;
// The viewer zooms out no further than this.
constexpr int kMaxViewerSubsample = 12;
// Largest page number, window width, height or offset the renderer takes:
// DjVu pages are at most 65535 pixels on a side, so nothing beyond that can
// be on a page.
constexpr int kMaxWindowCoordinate = 65535;

// Bytes of one record of a window `width` pixels wide. Sizes of windows are
// 64-bit everywhere: on the device a size_t is 32 bits, and a window the
// options allow (65535 x 21846 at three bytes a pixel) would wrap it.
constexpr uint64_t recordPitch(int width)
{
    return static_cast<uint64_t>(kRecordBytesPerPixel) * static_cast<uint64_t>(width);
}

// Pixels [from, from + width) of a record into a record of `width` pixels:
// the pixels' two bytes each, then the zero third.
void cutRecord(const unsigned char* record, int from, int width, unsigned char* out);

// One window asked of the renderer: its command line and, through `parse`,
// the way back. The tool reads
//
//     ddjvu [-format=gp2x] [-page=P] [-segment=WxH+X+Y] [-subsample=S] <path>
//
// where the path is always the last argument and is never read as an
// option, so a document named "-page=2" is still a document. Without
// -segment the window is the whole reduced page.
struct RenderRequest {
    int page = 1;
    int subsample = 1;
    bool hasWindow = false; // without it, the whole reduced page
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0; // the window's lower edge, from the page's bottom edge
    std::string path;

    // The window a view of `pageWidth` x `pageHeight` at `subsample` shows
    // with its top-left corner at (xOffset, yOffset) of the reduced page, at
    // most maxWidth x maxHeight: what the viewer asks for every redraw.
    static RenderRequest forView(const char* path, int32_t page, int32_t subsample, int32_t pageWidth,
                                 int32_t pageHeight, int32_t maxWidth, int32_t maxHeight, int32_t xOffset,
                                 int32_t yOffset);

    uint64_t pitch() const { return recordPitch(width); }
    uint64_t byteCount() const { return pitch() * static_cast<uint64_t>(height); }

    // The options and the path, as separate words.
    std::vector<std::string> arguments() const;
    // The renderer's command line for the shell: the program, the options
    // and the path as one quoted word.
    std::string commandLine() const;

    // The tool's side: argv[1..argc-1] into `request`. Returns an empty
    // string on success, otherwise the one-line complaint for standard error
    // (without a newline). Pure: no I/O, so it can be fuzzed.
    static std::string parse(int argc, const char* const* argv, RenderRequest& request);

    bool operator==(const RenderRequest& other) const;
};
