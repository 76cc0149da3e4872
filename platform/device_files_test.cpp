#include "platform/device_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/framebuffer_setup.h"

// The test build: every device is a file in DJVU320_DEVICE_DIR named after
// it ("mem", "fb0"), and the framebuffer's ioctls are answered from text
// files beside it, which the test board writes and reads:
//   "fb0.var"      XRES YRES XRES_VIRTUAL YRES_VIRTUAL XOFFSET YOFFSET BITS
//   "fb0.fix"      LINE_LENGTH (bytes from one row to the next)
//   "fb0.refuses"  the words "pan" and "mode" for requests that fail (EINVAL)
// A pan or a mode set rewrites "fb0.var" (a mode set also "fb0.fix", and
// grows "fb0" to hold the new mode). Without DJVU320_DEVICE_DIR there are no
// devices at all: the paths lead nowhere, never to /dev.

namespace {
constexpr char kDeviceFolder[] = "/dev/";
char g_paths[2][4096];

const char* folder()
{
    const char* dir = getenv("DJVU320_DEVICE_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/nonexistent-device-folder";
}

std::string boardFile(const char* name)
{
    return std::string(folder()) + "/" + name;
}

// A file that is missing or no record is a device that does not answer.
int notAnswered()
{
    errno = ENOTTY;
    return -1;
}

int refused()
{
    errno = EINVAL;
    return -1;
}

bool readVariable(FramebufferVariableInfo* info)
{
    FILE* file = fopen(boardFile("fb0.var").c_str(), "r");
    if (file == nullptr)
        return false;
    unsigned v[7];
    const int read = fscanf(file, "%u %u %u %u %u %u %u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    fclose(file);
    memset(info, 0, sizeof *info);
    info->xres = v[0];
    info->yres = v[1];
    info->xresVirtual = v[2];
    info->yresVirtual = v[3];
    info->xoffset = v[4];
    info->yoffset = v[5];
    info->bitsPerPixel = v[6];
    return read == 7;
}

bool writeVariable(const FramebufferVariableInfo& info)
{
    FILE* file = fopen(boardFile("fb0.var").c_str(), "w");
    if (file == nullptr)
        return false;
    fprintf(file, "%u %u %u %u %u %u %u\n", unsigned(info.xres), unsigned(info.yres),
            unsigned(info.xresVirtual), unsigned(info.yresVirtual), unsigned(info.xoffset),
            unsigned(info.yoffset), unsigned(info.bitsPerPixel));
    return fclose(file) == 0;
}

bool refuses(const char* what)
{
    FILE* file = fopen(boardFile("fb0.refuses").c_str(), "r");
    if (file == nullptr)
        return false;
    char word[32];
    bool found = false;
    while (!found && fscanf(file, "%31s", word) == 1)
        found = strcmp(word, what) == 0;
    fclose(file);
    return found;
}

int getFixed(FramebufferFixedInfo* fixed)
{
    FILE* file = fopen(boardFile("fb0.fix").c_str(), "r");
    if (file == nullptr)
        return notAnswered();
    unsigned lineLength = 0;
    const int read = fscanf(file, "%u", &lineLength);
    fclose(file);
    if (read != 1)
        return notAnswered();
    memset(fixed, 0, sizeof *fixed);
    fixed->lineLength = lineLength;
    strcpy(fixed->id, "test board");
    return 0;
}

int pan(const FramebufferVariableInfo& wanted)
{
    FramebufferVariableInfo info;
    if (!readVariable(&info))
        return notAnswered();
    if (refuses("pan") || wanted.xoffset + info.xres > info.xresVirtual ||
        wanted.yoffset + info.yres > info.yresVirtual)
        return refused();
    info.xoffset = wanted.xoffset;
    info.yoffset = wanted.yoffset;
    return writeVariable(info) ? 0 : notAnswered();
}

int setMode(FramebufferVariableInfo* wanted)
{
    if (refuses("mode"))
        return refused();
    const unsigned lineLength = unsigned(wanted->xresVirtual * wanted->bitsPerPixel / 8);
    FILE* fixed = fopen(boardFile("fb0.fix").c_str(), "w");
    if (fixed == nullptr)
        return notAnswered();
    fprintf(fixed, "%u\n", lineLength);
    fclose(fixed);
    const off_t bytes = static_cast<off_t>(lineLength) * wanted->yresVirtual;
    FILE* memory = fopen(boardFile("fb0").c_str(), "r+");
    if (memory != nullptr) {
        if (fseek(memory, 0, SEEK_END) == 0 && ftell(memory) < bytes &&
            ftruncate(fileno(memory), bytes) != 0) {
            // Too small still: the mapping fails instead.
        }
        fclose(memory);
    }
    return writeVariable(*wanted) ? 0 : notAnswered();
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

extern "C" int framebufferControl(int, unsigned long request, void* record)
{
    switch (request) {
    case kFramebufferGetVariable:
        return readVariable(static_cast<FramebufferVariableInfo*>(record)) ? 0 : notAnswered();
    case kFramebufferGetFixed:
        return getFixed(static_cast<FramebufferFixedInfo*>(record));
    case kFramebufferPan:
        return pan(*static_cast<FramebufferVariableInfo*>(record));
    case kFramebufferPutVariable:
        return setMode(static_cast<FramebufferVariableInfo*>(record));
    default:
        return notAnswered();
    }
}
