/*
 * Matches each line of a dump against two patterns, one for the page count and one for a page's
 * size.
 */
#include "document/structure_dump.h"

void readStructureDump(FILE* dump, int32_t* pageCount, std::vector<PageInfo*>* pages)
{
    char line[1024];
    while (fgets(line, sizeof line, dump) != nullptr) {
        int files = 0;
        int count = 0;
        if (sscanf(line, " DIRM %*s Document directory (bundled, %d files %d pages)", &files,
                   &count) == 2) {
            *pageCount = count;
            continue;
        }
        int width = 0;
        int height = 0;
        int dpi = 0;
        float gamma = 0;
        // Skipped %*s words do not count, so 4 means that every value was read. Whoever owns
        // `pages` must delete the entries.
        if (sscanf(line, " INFO %*s DjVu %dx%d, %*s %d dpi, gamma=%f", &width, &height, &dpi,
                   &gamma) == 4)
            pages->push_back(new PageInfo(width, height, dpi));
    }
}
