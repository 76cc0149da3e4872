// How far the heap of the device's own programs grows (memory.cpp's
// _sbrk). The GP2X leaves programs about 23 MB, shared by the reader, its
// shell, the renderer and the decoder. Past the ceiling malloc fails and new
// throws, so a page too large for the device fails in the library like a
// damaged one, and the kernel never has to kill a program for memory.
#include <cstddef>

extern "C" const ptrdiff_t gp2x_heap_ceiling = 16 << 20;
