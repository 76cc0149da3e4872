// How far the reader's heap grows (memory.cpp's _sbrk): its share of the
// memory the GP2X leaves programs (heap_budget.h). Past the ceiling malloc
// fails and new throws, where the kernel would otherwise kill a program for
// memory.
#include <cstddef>

#include "platform/gp2x_system/heap_budget.h"

extern "C" const ptrdiff_t gp2x_heap_ceiling = heap_budget::kReaderCeiling;
