// Loaded into the staged viewer with LD_PRELOAD, this notes when the first
// page reaches the screen, so a start can be timed from outside without a
// change to the viewer. It wraps the few calls that mark the way there:
// `system` (the structure tool, first starts only), the first `popen` (the
// first render: everything before it is start-up), `pclose` (the renderer
// has delivered) and the `SDL_UpdateRect` after that (the first page is on
// the screen). Then it writes the times (monotonic clock, nanoseconds), the
// whole process's peak memory and its anonymous part now (the viewer's own
// heap, stack and buffers) to the file DJVU320_PROBE_FILE names, one "name
// value" a line, and ends the process: the start is over.

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

namespace {

long long benchRenderStart = 0;
long long benchRenderEnd = 0;
long long benchToolNanoseconds = 0;
int benchToolRan = 0;

long long now()
{
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<long long>(time.tv_sec) * 1000000000 + time.tv_nsec;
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

// The "VmHWM:" and "RssAnon:" lines of /proc/self/status, as they stand.
void copyMemoryLines(FILE* out)
{
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    while (status != nullptr && fgets(line, sizeof line, status) != nullptr)
        if (strncmp(line, "VmHWM:", 6) == 0 || strncmp(line, "RssAnon:", 8) == 0)
            fprintf(out, "%s %ld\n", strncmp(line, "VmHWM:", 6) == 0 ? "peakKilobytes" : "anonymousKilobytes",
                    atol(strchr(line, ':') + 1));
    if (status != nullptr)
        fclose(status);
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
    long long start = now();
    int result = real(command);
    benchToolNanoseconds += now() - start;
    benchToolRan = 1;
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
    static auto real = nextDefinition<void (*)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32)>("SDL_UpdateRect");
    real(screen, x, y, w, h);
    if (benchRenderEnd == 0)
        return;
    long long shown = now();
    const char* path = getenv("DJVU320_PROBE_FILE");
    if (FILE* out = path != nullptr ? fopen(path, "w") : nullptr) {
        fprintf(out, "renderStart %lld\nrenderEnd %lld\npageShown %lld\ntoolRan %d\ntoolNanoseconds %lld\n",
                benchRenderStart, benchRenderEnd, shown, benchToolRan, benchToolNanoseconds);
        copyMemoryLines(out);
        fclose(out);
    }
    _exit(0);
}

} // extern "C"
