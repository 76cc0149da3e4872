#pragma once

#include <cstddef>
#include <vector>

// Which decoded page the resident decoder gives up first when its heap is
// over the budget. Pure, so a test can walk its cases.
struct PageBudget {
    struct Held {
        int number = 0;
        bool done = false; // decoding finished
        unsigned long lastUse = 0;
    };

    // The least recently used page that has finished decoding, never the
    // page shown last (`shown`) nor the one after it in the reader's
    // direction (`ahead`): decoded ahead, it is what the next request most
    // likely wants, and dropping it for room would decode it twice.
    // held.size() when none may go.
    static size_t pageToDrop(const std::vector<Held>& held, int shown, int ahead);
};
