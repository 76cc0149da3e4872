/*
 * Flushes one descriptor with fsync(), or everything with sync().
 */
#include "platform/storage.h"

#include <unistd.h>

bool flushToStorage(int descriptor)
{
    return fsync(descriptor) == 0;
}

void flushAllStorage()
{
    sync();
}
