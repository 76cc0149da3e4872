#pragma once

#include <cstdint>

// What the screen shows: the page-number picker or the page. The context
// keeps it as a plain 32-bit integer.
enum ViewMode : int32_t {
    Picker = 0,
    Page = 1,
};
