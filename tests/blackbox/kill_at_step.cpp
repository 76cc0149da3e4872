// Preloaded into the reader by the fault tests: kills it with SIGKILL at one
// step of one rewrite of the reading-position file, as the power switch or
// a desktop's kill would stop it there.
//
//   KILL_AT_STEP_SAVE   the position file's path, as the reader names it
//   KILL_AT_STEP_NAME   check (its access), create (the pending file's
//                       open), write, close, rename, renamed (just after)
//   KILL_AT_STEP_ROUND  which rewrite of the run, counted from 1 by its check
//
// Only calls naming the position file, its pending file or the pending
// file's descriptor count; everything else goes straight through.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

int rewrite = 0;
int pendingDescriptor = -1;

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const char* setting(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

bool isSave(const char* path)
{
    return path != nullptr && *setting("KILL_AT_STEP_SAVE") != '\0' && strcmp(path, setting("KILL_AT_STEP_SAVE")) == 0;
}

bool isPending(const char* path)
{
    return path != nullptr && *setting("KILL_AT_STEP_SAVE") != '\0' &&
           std::string(path) == std::string(setting("KILL_AT_STEP_SAVE")) + ".new";
}

void step(const char* name)
{
    if (rewrite == atoi(setting("KILL_AT_STEP_ROUND")) && strcmp(name, setting("KILL_AT_STEP_NAME")) == 0)
        raise(SIGKILL);
}

int openPending(const char* path, int flags, mode_t mode, int (*real)(const char*, int, ...))
{
    bool pending = isPending(path);
    if (pending)
        step("create");
    int descriptor = real(path, flags, mode);
    if (pending && descriptor >= 0)
        pendingDescriptor = descriptor;
    return descriptor;
}

} // namespace

extern "C" {

int access(const char* path, int mode)
{
    if (isSave(path)) {
        ++rewrite;
        step("check");
    }
    return next<int (*)(const char*, int)>("access")(path, mode);
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return openPending(path, flags, mode, next<int (*)(const char*, int, ...)>("open"));
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return openPending(path, flags, mode, next<int (*)(const char*, int, ...)>("open64"));
}

ssize_t write(int descriptor, const void* bytes, size_t count)
{
    if (descriptor >= 0 && descriptor == pendingDescriptor)
        step("write");
    return next<ssize_t (*)(int, const void*, size_t)>("write")(descriptor, bytes, count);
}

int close(int descriptor)
{
    if (descriptor >= 0 && descriptor == pendingDescriptor) {
        step("close");
        pendingDescriptor = -1;
    }
    return next<int (*)(int)>("close")(descriptor);
}

int rename(const char* from, const char* to)
{
    bool position = isSave(to);
    if (position)
        step("rename");
    int result = next<int (*)(const char*, const char*)>("rename")(from, to);
    if (position)
        step("renamed");
    return result;
}

} // extern "C"
