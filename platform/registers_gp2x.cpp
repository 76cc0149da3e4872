#include "platform/registers.h"

#include "platform/device_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Past the largest signed 32-bit offset: a 32-bit off_t carries it as the
// same bits, which the kernel takes as unsigned.
constexpr off_t kRegisterBlockAddress = static_cast<off_t>(0xC0000000u);
}

int openRegisterMemory()
{
    return open(deviceFilePath("/dev/mem"), O_RDWR);
}

void* mapRegisterWindow(int fd)
{
    return mmap(nullptr, kRegisterWindowSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                kRegisterBlockAddress);
}

void unmapRegisterWindow(void* base)
{
    munmap(base, kRegisterWindowSize);
}

void closeRegisterMemory(int fd)
{
    close(fd);
}
