/*
 * Maps a regular file read-only and unmaps it on destruction; data stays null until a mapping
 * succeeds, which is what the destructor goes by.
 */
#include "tools/mapped_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::~MappedFile()
{
    if (data != nullptr)
        munmap(const_cast<unsigned char*>(data), size);
}

bool MappedFile::open(const std::string& path, std::string& reason)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        reason = strerror(errno);
        return false;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        reason = strerror(errno);
        close(descriptor);
        return false;
    }
    // A directory also opens read-only without error, so the type is checked here; errno would
    // give no reason.
    if (!S_ISREG(status.st_mode)) {
        reason = "Not a regular file";
        close(descriptor);
        return false;
    }
    size = static_cast<size_t>(status.st_size);
    // An empty file cannot be mapped; it stays an empty stream.
    if (size > 0) {
        void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (mapping == MAP_FAILED) {
            reason = strerror(errno);
            // Keeps size from counting bytes that data does not point to.
            size = 0;
            close(descriptor);
            return false;
        }
        data = static_cast<const unsigned char*>(mapping);
    }
    // The mapping stays valid after its descriptor is closed.
    close(descriptor);
    return true;
}
