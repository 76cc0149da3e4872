#include <gtest/gtest.h>

#include <vector>

#include "app/sync_wait.h"

namespace {

// A register whose successive reads give the listed values. With `holds`
// the last one repeats; otherwise a read past the list fails the test
// instead of hanging.
struct SimulatedRegister {
    std::vector<uint16_t> values;
    bool holds = false;
    size_t reads = 0;
    uint16_t operator()()
    {
        if (reads >= values.size()) {
            if (holds && !values.empty()) {
                ++reads;
                return values.back();
            }
            ADD_FAILURE() << "read past the simulated values";
            return kSyncFlag;
        }
        return values[reads++];
    }
};

// A clock that moves on by `step` microseconds at every look.
struct SimulatedClock {
    int64_t now = 5000000;
    int64_t step = 1;
    int64_t operator()()
    {
        const int64_t time = now;
        now += step;
        return time;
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
        SimulatedClock clock;
        EXPECT_TRUE(waitForRisingEdge([&reg] { return reg(); }, [&clock] { return clock(); }));
        EXPECT_EQ(reg.reads, c.readsUntilReturn);
    }
}

// A flag that stays still ends the wait once the limit has passed, not
// before; a rise just within it still counts; a clock set back ends it.
TEST(SyncWait, GivesUpOnAFlagThatDoesNotRiseWithinAFewFrames)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> values;
        int64_t step;            // microseconds per look at the clock
        bool edge;               // the wait saw a rising edge
        int64_t readsUntilReturn; // -1: about the limit's worth
    };
    const uint16_t high = kSyncFlag;
    const uint16_t low = 0;
    const int64_t stepsInLimit = kSyncWaitLimitMicroseconds / 100;
    std::vector<uint16_t> riseJustInTime(static_cast<size_t>(stepsInLimit - 1), low);
    riseJustInTime.push_back(high);
    const Case cases[] = {
        {"held high", {high}, 100, false, -1},
        {"held low", {low}, 100, false, -1},
        {"falls, then stays low", {high, high, low}, 100, false, -1},
        {"rises just within the limit", riseJustInTime, 100, true, stepsInLimit},
        {"the clock set back", {low}, -1000000, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedRegister reg{c.values, true};
        SimulatedClock clock{5000000, c.step};
        EXPECT_EQ(waitForRisingEdge([&reg] { return reg(); }, [&clock] { return clock(); }), c.edge);
        if (c.readsUntilReturn >= 0) {
            EXPECT_EQ(static_cast<int64_t>(reg.reads), c.readsUntilReturn);
        } else {
            // One look at the clock per read after the first: the limit's
            // worth of reads, give or take the look that passed it.
            EXPECT_GE(static_cast<int64_t>(reg.reads), stepsInLimit);
            EXPECT_LE(static_cast<int64_t>(reg.reads), stepsInLimit + 2);
        }
    }
}
