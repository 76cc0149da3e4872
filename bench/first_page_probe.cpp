// Loaded into the staged viewer with LD_PRELOAD, this notes when the first
// page reaches the screen, so a start can be timed from outside without a
// change to the viewer. It wraps the few calls that mark the way there:
//
//   system        the structure tool's run (first starts only)
//   popen         the first render starts: everything before it is start-up
//   pclose        the renderer has delivered its rows and ended
//   SDL_UpdateRect after that: the first page is on the screen
//
// At that moment it writes the times (monotonic clock, nanoseconds) and the
// process's memory to the file named by DJVU320_PROBE_FILE, one "name
// value" a line, and ends the process: the start is over. The memory is the
// whole process's peak and its anonymous part now, the viewer's own (heap,
// stack, buffers) without the pages of the libraries it runs.

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

namespace {

int64_t benchRenderStart = 0;
int64_t benchRenderEnd = 0;
int64_t benchToolNanoseconds = 0;
bool benchToolRan = false;

int64_t now()
{
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

template <typename Function> Function nextDefinition(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        fprintf(stderr, "first_page_probe: no %s\n", name);
        _exit(3);
    }
    return reinterpret_cast<Function>(symbol);
}

// A "Name:   123 kB" line of /proc/self/status, in KiB; -1 when missing.
long statusKilobytes(const char* name)
{
    FILE* status = fopen("/proc/self/status", "r");
    long kilobytes = -1;
    char line[256];
    size_t length = strlen(name);
    while (status != nullptr && fgets(line, sizeof line, status) != nullptr)
        if (strncmp(line, name, length) == 0 && line[length] == ':')
            kilobytes = atol(line + length + 1);
    if (status != nullptr)
        fclose(status);
    return kilobytes;
}

void writeTimesAndEnd(int64_t pageShown)
{
    const char* path = getenv("DJVU320_PROBE_FILE");
    FILE* out = path != nullptr ? fopen(path, "w") : nullptr;
    if (out != nullptr) {
        fprintf(out, "renderStart %lld\n", static_cast<long long>(benchRenderStart));
        fprintf(out, "renderEnd %lld\n", static_cast<long long>(benchRenderEnd));
        fprintf(out, "pageShown %lld\n", static_cast<long long>(pageShown));
        fprintf(out, "toolRan %d\n", benchToolRan ? 1 : 0);
        fprintf(out, "toolNanoseconds %lld\n", static_cast<long long>(benchToolNanoseconds));
        fprintf(out, "peakKilobytes %ld\n", statusKilobytes("VmHWM"));
        fprintf(out, "anonymousKilobytes %ld\n", statusKilobytes("RssAnon"));
        fclose(out);
    }
    _exit(0);
}

// The children (shell, tools) should start as they would without the probe.
__attribute__((constructor)) void keepChildrenPlain()
{
    unsetenv("LD_PRELOAD");
}

} // namespace

extern "C" {

int system(const char* command)
{
    static auto real = nextDefinition<int (*)(const char*)>("system");
    int64_t start = now();
    int result = real(command);
    benchToolNanoseconds += now() - start;
    benchToolRan = true;
    return result;
}

FILE* popen(const char* command, const char* type)
{
    static auto real = nextDefinition<FILE* (*)(const char*, const char*)>("popen");
    if (benchRenderStart == 0)
        benchRenderStart = now();
    return real(command, type);
}

int pclose(FILE* stream)
{
    static auto real = nextDefinition<int (*)(FILE*)>("pclose");
    int result = real(stream);
    if (benchRenderEnd == 0)
        benchRenderEnd = now();
    return result;
}

void SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    static auto real =
        nextDefinition<void (*)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32)>("SDL_UpdateRect");
    real(screen, x, y, w, h);
    if (benchRenderEnd != 0)
        writeTimesAndEnd(now());
}

} // extern "C"
