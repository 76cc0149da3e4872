/*
 * Finds the page to drop in one pass over the held pages.
 */
#include "tools/page_budget.h"

size_t PageBudget::pageToDrop(const std::vector<Held>& held, int shown, int ahead)
{
    // This out-of-range index means none found yet, so the first eligible page is taken whatever
    // its lastUse.
    size_t oldest = held.size();
    for (size_t i = 0; i < held.size(); ++i) {
        const Held& page = held[i];
        if (!page.done || page.number == shown || page.number == ahead)
            continue;
        if (oldest == held.size() || page.lastUse < held[oldest].lastUse)
            oldest = i;
    }
    return oldest;
}
