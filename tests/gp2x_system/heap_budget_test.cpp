// The device programs' heap ceilings against the arithmetic they come from:
// together with what lies outside the heaps they fill the memory the GP2X
// leaves programs, each program that does not decode has twice its measured
// need, and what the decoding process gets holds the decoder's kept pages
// beside a colour page decoded in full.
#include <gtest/gtest.h>

#include "platform/gp2x_system/heap_budget.h"
#include "tools/decoder_settings.h"

using namespace heap_budget;

TEST(HeapBudget, TheMarginIsTwiceTheNeedInWhole256KiB)
{
    struct Case {
        size_t measured, given;
    } cases[] = {
        {0, 0},
        {1, 256 * kKiB},
        {128 * kKiB, 256 * kKiB},
        {129 * kKiB, 512 * kKiB},
        {476 * kKiB, 1 * kMiB},
        {1 * kMiB, 2 * kMiB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withMargin(c.measured), c.given) << c.measured;
}

TEST(HeapBudget, TheCeilingsFillTheProgramsMemoryAndNoMore)
{
    // Every program that runs at once while a book is read, at its ceiling
    // or allowance, beside what lies outside the heaps.
    const size_t atOnce = kReaderCeiling + kLauncherShellAllowance + kPopenShellAllowance +
                          kServedRendererAllowance + kDecodingCeiling;
    EXPECT_EQ(atOnce + kImagesStacksAndKernel, kProgramsMemory);
    EXPECT_LE(atOnce, kHeapsBudget);

    // The others' margins: twice what each was measured to need.
    struct Share {
        const char* program;
        size_t given, measured;
    } shares[] = {
        {"reader", kReaderCeiling, kReaderMeasured},
        {"launcher's shell", kLauncherShellAllowance, kLauncherShellMeasured},
        {"popen's shell", kPopenShellAllowance, kPopenShellMeasured},
        {"served renderer", kServedRendererAllowance, kServedRendererMeasured},
    };
    for (const Share& share : shares) {
        EXPECT_GE(share.given, 2 * share.measured) << share.program;
        EXPECT_LT(share.given, kDecodingCeiling / 4) << share.program;
    }

    // The heaps as measured, with the decoding process at its ceiling: within
    // the heaps' budget with room to spare.
    const size_t measured = kReaderMeasured + kLauncherShellMeasured + kPopenShellMeasured +
                            kServedRendererMeasured + kDecodingCeiling;
    EXPECT_LT(measured, kHeapsBudget);
}

TEST(HeapBudget, TheDecoderKeepsItsPagesBesideAColourPageDecodedInFull)
{
    EXPECT_LE(kColourPageDecodeMeasured + kDecodedPageBudget, kDecodingCeiling);
}
