// How far the heap of the device's other programs grows (memory.cpp's
// _sbrk): the share of the one process that decodes (heap_budget.h). Past
// the ceiling malloc fails and new throws, so a page too large for the
// device fails in the library (and is shown coarser, or white), and the
// kernel never has to kill a program for memory.
#include <cstddef>

#include "platform/gp2x_system/heap_budget.h"

extern "C" const ptrdiff_t gp2x_heap_ceiling = heap_budget::kDecodingCeiling;
