#include <gtest/gtest.h>

#include <vector>

#include "app/sync_wait.h"

namespace {

// A register whose successive reads give the listed values; the last one
// repeats, and a read past the list fails the test instead of hanging.
struct SimulatedRegister {
    std::vector<uint16_t> values;
    size_t reads = 0;
    uint16_t operator()()
    {
        if (reads >= values.size()) {
            ADD_FAILURE() << "read past the simulated values";
            return kSyncFlag;
        }
        return values[reads++];
    }
};

} // namespace

TEST(SyncWait, ReturnsRightAfterARisingEdge)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> values;
        size_t readsUntilReturn;
    };
    const uint16_t high = kSyncFlag;
    const uint16_t low = 0;
    const Case cases[] = {
        // Entered low: the next rise ends the wait.
        {"entered low", {low, low, low, high, low}, 4},
        // Entered high: the rest of the high phase and the whole low phase pass.
        {"entered high", {high, high, low, low, high, high}, 5},
        {"entered high, one low read", {high, low, high}, 3},
        // Other bits are not looked at.
        {"other bits ignored", {0xFFEF, 0x0001, 0x0010}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedRegister reg{c.values};
        waitForRisingEdge([&reg] { return reg(); });
        EXPECT_EQ(reg.reads, c.readsUntilReturn);
    }
}
