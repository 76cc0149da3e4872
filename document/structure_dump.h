#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "document/page_info.h"

// Reads a structure dump: the page count from its directory line (the last
// one wins) and one PageInfo per page-information line, in order, appended
// to `pages`. Every other line is ignored. Lines are read in pieces of at
// most 1,023 bytes, each tried on its own. `pageCount` is left alone when
// there is no directory line.
void readStructureDump(FILE* dump, int32_t* pageCount, std::vector<PageInfo*>* pages);
