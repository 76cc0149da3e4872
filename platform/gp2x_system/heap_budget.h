#pragma once

#include <cstddef>

// How the GP2X's memory is shared among the programs that run at once while
// a book is read, and the heap ceiling of each device program drawn from it
// (heap_ceiling.cpp and heap_ceiling_decoding.cpp, one chosen per program by
// gp2x_program()). The README's "The device's memory" gives the same
// arithmetic; `bench device-memory` measures the extents it stands on, and
// tests/gp2x_system/heap_budget_test.cpp holds the ceilings to it.
namespace heap_budget {

constexpr size_t kKiB = 1024, kMiB = 1024 * 1024;

// What Linux on the GP2X leaves its programs: it sees the lower 32 MB of
// the board's 64 MB and keeps about 9 MB for itself.
constexpr size_t kProgramsMemory = 23 * kMiB;

// Besides the heaps: the programs' data, bss and stacks (about 0.1 MB of
// data and bss in all, a main thread's stack each; the library's decoding
// threads' stacks lie in the heap), the pages of their code in use (the
// reader's 0.3 MB and the renderer's 1.1 MB, which its decoder shares, and
// the shell's), and the kernel's records for each process.
constexpr size_t kImagesStacksAndKernel = 3 * kMiB;

// The heaps of every program running at once, as the kernel counts them
// (brk extents): the reader, the launcher's shell, popen's shell, the
// renderer that a decoder serves, and the process that decodes.
constexpr size_t kHeapsBudget = kProgramsMemory - kImagesStacksAndKernel;

// The furthest heap extents measured on the device build under the
// emulator (bench device-memory: an A4 colour page, a 2000 x 2600 colour
// page, a text page and a 6780 x 9148 photo page), the most of all pages.
constexpr size_t kReaderMeasured = 476 * kKiB;
constexpr size_t kServedRendererMeasured = 236 * kKiB;
// Not ours: the firmware's shell is not at hand, so bash's and dash's on a
// desktop (64-bit, whose blocks are larger than a 32-bit build's), the
// larger of the two.
constexpr size_t kLauncherShellMeasured = 264 * kKiB;
constexpr size_t kPopenShellMeasured = 132 * kKiB;
// The decoder's peak on the 2000 x 2600 colour page, decoded in full.
constexpr size_t kColourPageDecodeMeasured = 13348 * kKiB;

// What a program that does not decode is given: twice its measured need,
// rounded up to a whole 256 KiB.
constexpr size_t withMargin(size_t measured)
{
    return (2 * measured + 256 * kKiB - 1) / (256 * kKiB) * (256 * kKiB);
}
constexpr size_t kReaderCeiling = withMargin(kReaderMeasured);
// Room left for the programs beside the reader that have no ceiling of
// ours: the shells, and the renderer a decoder serves (the decoder's own
// program, so its ceiling is the decoding one; served, it only copies out
// a window).
constexpr size_t kLauncherShellAllowance = withMargin(kLauncherShellMeasured);
constexpr size_t kPopenShellAllowance = withMargin(kPopenShellMeasured);
constexpr size_t kServedRendererAllowance = withMargin(kServedRendererMeasured);

// The one process that decodes (the renderer's decoder, or the renderer
// decoding by itself; the structure tool and the library screen, which run
// without a decoder beside them) gets what the others leave.
constexpr size_t kDecodingCeiling =
    kHeapsBudget - kReaderCeiling - kLauncherShellAllowance - kPopenShellAllowance - kServedRendererAllowance;

} // namespace heap_budget
