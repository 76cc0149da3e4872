// Any bytes as a structure dump: the scan must neither crash, leak nor run
// into undefined behaviour, and whatever it accepts must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/structure_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* dump = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (dump == nullptr)
        return 0;
    int32_t pageCount = 0;
    std::vector<PageInfo*> pages;
    readStructureDump(dump, &pageCount, &pages);
    fclose(dump);
    // Each page line is at least "INFO x DjVu 1x1, x 1 dpi, gamma=1" long.
    if (pages.size() > size / 30 + 1)
        abort();
    for (PageInfo* page : pages)
        delete page;
    return 0;
}
