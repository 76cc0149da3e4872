/*
 * Does no flushing: flushToStorage() reports success without looking at its descriptor.
 */
#include "platform/storage.h"

bool flushToStorage(int)
{
    return true;
}

void flushAllStorage() {}

void flushRenameToStorage(const char*) {}
