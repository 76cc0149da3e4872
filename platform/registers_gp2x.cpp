#include "platform/registers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr off_t kRegisterBlockAddress = 0xC0000000;
}

int openRegisterMemory()
{
    return open("/dev/mem", O_RDWR);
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
