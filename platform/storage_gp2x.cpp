#include "platform/storage.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

bool flushToStorage(int descriptor)
{
    return fsync(descriptor) == 0;
}

void flushAllStorage()
{
    sync();
}

void flushRenameToStorage(const char* path)
{
    std::string name(path);
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    // Linux 2.4's fsync of any file of the card writes out all of the
    // card's dirty buffers: the folder's entries and the FAT with them.
    int descriptor = open(folder.c_str(), O_RDONLY);
    if (descriptor < 0) {
        sync();
        return;
    }
    fsync(descriptor);
    close(descriptor);
}
