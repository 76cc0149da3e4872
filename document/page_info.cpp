/*
 * Stores a page's width, height and dpi just as given.
 */
#include "document/page_info.h"

PageInfo::PageInfo(int32_t width, int32_t height, int32_t dpi)
    : dpi(dpi), height_(height), width_(width)
{
}
