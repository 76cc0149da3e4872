#include "platform/menu_program.h"

#include <fcntl.h>

const char* menuDirectory()
{
    return DJVU320_MENU_DIR;
}

const char* menuProgram()
{
    return DJVU320_MENU_PROGRAM;
}

void keepStartDescriptorsFromPrograms()
{
    // Far above what a launcher hands on; a closed number fails at once.
    constexpr int kHighestInherited = 255;
    for (int descriptor = 3; descriptor <= kHighestInherited; ++descriptor) {
        int flags = fcntl(descriptor, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
            fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
    }
}
