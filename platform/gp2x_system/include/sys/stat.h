#pragma once
// newlib's <sys/stat.h> with lstat(), which it declares only for a few
// systems; the layer has it.
#include_next <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif
int lstat(const char* __restrict path, struct stat* __restrict status);
#ifdef __cplusplus
}
#endif
