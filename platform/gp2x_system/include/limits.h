#pragma once
// newlib's <limits.h> with Linux's limit on a path's length, which newlib
// leaves out for this target.
#include_next <limits.h>

#ifndef PATH_MAX
#define PATH_MAX 4096
#endif
