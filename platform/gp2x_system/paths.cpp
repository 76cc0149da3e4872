// Files and folders by name: make, remove, rename, look up, links, the
// working folder.

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gp2x_system/system_call.h"

extern "C" {

int _unlink(const char* path)
{
    return GP2X_LIBRARY_CALL(unlink, path);
}

int _link(const char*, const char*)
{
    return unavailable("link");
}

int _rename(const char* from, const char* to)
{
    return GP2X_LIBRARY_CALL(rename, from, to);
}

int rename(const char* from, const char* to)
{
    return _rename(from, to);
}

int mkdir(const char* path, mode_t mode)
{
    return GP2X_LIBRARY_CALL(mkdir, path, mode);
}

int rmdir(const char* path)
{
    return GP2X_LIBRARY_CALL(rmdir, path);
}

int chdir(const char* path)
{
    return GP2X_LIBRARY_CALL(chdir, path);
}

char* getcwd(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (GP2X_LIBRARY_CALL(getcwd, buffer, size) < 0)
        return nullptr;
    return buffer;
}

int access(const char* path, int mode)
{
    // F_OK, R_OK, W_OK and X_OK are 0, 4, 2 and 1 on both sides.
    return GP2X_LIBRARY_CALL(access, path, mode);
}

ssize_t readlink(const char* path, char* buffer, size_t size)
{
    return GP2X_LIBRARY_CALL(readlink, path, buffer, size);
}

mode_t umask(mode_t mask)
{
    return static_cast<mode_t>(GP2X_CALL(umask, mask));
}

} // extern "C"
