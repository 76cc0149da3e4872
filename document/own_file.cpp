#include "document/own_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isOwnPlainFile(int descriptor)
{
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
           status.st_nlink == 1;
}

int openOwnFile(const char* path)
{
    // A regular file ignores O_NONBLOCK, which may stay set.
    int descriptor = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    if (!isOwnPlainFile(descriptor)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

int takeOwnFile(const char* path)
{
    struct stat status;
    if (lstat(path, &status) != 0)
        return errno == ENOENT ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666) : -1;
    if (S_ISDIR(status.st_mode))
        return -1;
    // The user's own file stays, even one the user keeps from being written.
    if (S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_nlink == 1)
        return openOwnFile(path);
    if (unlink(path) != 0)
        return -1;
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
}
