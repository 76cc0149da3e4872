// opendir(), readdir() and closedir() by getdents64().

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/gp2x_system/directory_entries.h"
#include "platform/gp2x_system/system_call.h"

// Lists directories through three C functions that share one heap object per open directory.
// opendir() opens the descriptor and allocates the object, readdir() takes records from its buffer
// and refills it from the kernel when no further one can be taken, and closedir() closes and
// frees. `offset` is the next unread byte among the `filled` ones; both start at 0, so the first
// readdir() goes to the kernel.
struct Gp2xDirectory {
    int descriptor = -1;
    size_t filled = 0;
    size_t offset = 0;
    struct dirent entry {};
    alignas(8) unsigned char buffer[4096];
};

extern "C" {

DIR* opendir(const char* path)
{
    int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    DIR* directory = new (std::nothrow) Gp2xDirectory;
    if (directory == nullptr) {
        // Nothing else holds the descriptor yet, so it would leak. errno is set afterwards because
        // close() may change it.
        close(descriptor);
        errno = ENOMEM;
        return nullptr;
    }
    directory->descriptor = descriptor;
    return directory;
}

struct dirent* readdir(DIR* directory)
{
    if (directory == nullptr) {
        errno = EBADF;
        return nullptr;
    }
    DirectoryEntry entry;
    while (!DirectoryEntry::next(directory->buffer, directory->filled, &directory->offset, &entry)) {
        long filled = GP2X_LIBRARY_CALL(getdents64, directory->descriptor, directory->buffer, sizeof directory->buffer);
        if (filled <= 0)
            return nullptr;
        directory->filled = static_cast<size_t>(filled);
        directory->offset = 0;
    }
    // Keeps a byte for the null: a name as long as d_name or longer is cut.
    size_t length = entry.nameLength < sizeof directory->entry.d_name ? entry.nameLength
                                                                       : sizeof directory->entry.d_name - 1;
    memcpy(directory->entry.d_name, entry.name, length);
    directory->entry.d_name[length] = '\0';
    directory->entry.d_ino = static_cast<ino_t>(entry.inode);
    directory->entry.d_type = entry.type;
    // Lives in the directory object: the next readdir() overwrites it and closedir() frees it.
    return &directory->entry;
}

int closedir(DIR* directory)
{
    if (directory == nullptr) {
        errno = EBADF;
        return -1;
    }
    int result = close(directory->descriptor);
    delete directory;
    return result;
}

} // extern "C"
